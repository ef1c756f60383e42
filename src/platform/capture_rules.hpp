// Shared by the back ends of capture.hpp: when a capture ends the child and when it
// stops reading, whatever the system's wait. A back end tells these rules what it
// saw (the child's end, how much each stream has given) and asks them how long it
// may wait next and whether it is done; the outcome it fills is the capture's own.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/capture.hpp"

namespace platform {

class CaptureRules {
public:
    using Clock = std::chrono::steady_clock;

    CaptureRules(const CaptureBounds& bounds, const std::function<void()>& end_child,
                 CaptureOutcome& outcome)
        : deadline_(bounds.deadline),
          output_limit_(bounds.output_limit),
          end_child_(end_child),
          outcome_(outcome) {}

    // The child has ended: what it wrote is still read for a short while.
    void child_ended() {
        if (!child_ended_) {
            child_ended_ = true;
            drain_end_ = Clock::now() + drain_after_exit;
        }
    }
    bool has_child_ended() const { return child_ended_; }

    bool finished(bool streams_closed) const {
        if (outcome_.interrupted || outcome_.failure) {
            return true;
        }
        return child_ended_ && (streams_closed || Clock::now() >= drain_end_);
    }

    // How long the back end may wait before it looks again; absent: until something
    // happens.
    std::optional<std::chrono::milliseconds> wait_limit() const {
        const std::optional<Clock::time_point> until = next_wakeup();
        if (!until) {
            return std::nullopt;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - Clock::now());
        return std::max(left, std::chrono::milliseconds(0));
    }

    // True when a stream has just passed the output limit: the child is ended, and the
    // back end stops reading at once.
    bool passed_output_limit(std::uint64_t output_total, std::uint64_t error_total) {
        if (outcome_.over_output_limit) {
            return false;
        }
        if (output_total > output_limit_) {
            outcome_.over_output_limit = CapturedStream::output;
        } else if (error_total > output_limit_) {
            outcome_.over_output_limit = CapturedStream::error;
        } else {
            return false;
        }
        end_child_();
        return true;
    }

    void enforce_deadline() {
        if (!child_ended_ && !outcome_.timed_out && !outcome_.over_output_limit && deadline_ &&
            Clock::now() >= *deadline_) {
            end_child_();
            outcome_.timed_out = true;
        }
    }

    // Whether a stream still open at the end is held by something the child started.
    bool streams_left_open(bool streams_closed) const {
        return child_ended_ && !outcome_.timed_out && !streams_closed;
    }

private:
    // How long output is still read once the child has ended.
    static constexpr auto drain_after_exit = std::chrono::milliseconds(250);

    std::optional<Clock::time_point> next_wakeup() const {
        if (child_ended_) {
            return drain_end_;
        }
        return outcome_.timed_out || outcome_.over_output_limit ? std::nullopt : deadline_;
    }

    std::optional<Clock::time_point> deadline_;
    std::uint64_t output_limit_;
    const std::function<void()>& end_child_;
    CaptureOutcome& outcome_;
    bool child_ended_ = false;
    Clock::time_point drain_end_{};
};

}  // namespace platform
