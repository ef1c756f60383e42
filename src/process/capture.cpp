#include "process/capture.hpp"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>

namespace process::detail {

namespace {

using Clock = std::chrono::steady_clock;

// How long output is still read once the child has ended.
constexpr auto drain_after_exit = std::chrono::milliseconds(250);

constexpr std::size_t read_size = 64 * 1024;

class CaptureLoop {
public:
    CaptureLoop(const Child& child, Deadline deadline, std::uint64_t output_limit, int stop_fd)
        : child_(child), deadline_(deadline), output_limit_(output_limit) {
        watched_[output_slot] = {child.output_fd(), POLLIN, 0};
        watched_[error_slot] = {child.error_fd(), POLLIN, 0};
        watched_[exit_slot] = {child.exit_fd(), POLLIN, 0};
        watched_[stop_slot] = {stop_fd, POLLIN, 0};
    }

    Captured run() {
        while (!finished()) {
            step();
        }
        if (!result_.interrupted && !result_.over_output_limit) {
            take_buffered(output_slot, result_.output);
            take_buffered(error_slot, result_.error);
        }
        result_.streams_left_open = exit_seen_ && !result_.timed_out && !streams_closed();
        return std::move(result_);
    }

private:
    enum Slot { output_slot, error_slot, exit_slot, stop_slot, slot_count };

    bool streams_closed() const {
        return watched_[output_slot].fd < 0 && watched_[error_slot].fd < 0;
    }

    bool finished() const {
        if (result_.interrupted || result_.error_number != 0) {
            return true;
        }
        return exit_seen_ && (streams_closed() || Clock::now() >= drain_end_);
    }

    Deadline next_wakeup() const {
        if (exit_seen_) {
            return drain_end_;
        }
        return result_.timed_out || result_.over_output_limit ? Deadline{} : deadline_;
    }

    int poll_timeout_ms() const {
        Deadline until = next_wakeup();
        if (!until) {
            return -1;
        }
        auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - Clock::now()).count();
        return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
    }

    void step() {
        if (poll(watched_.data(), watched_.size(), poll_timeout_ms()) < 0) {
            if (errno != EINTR && errno != EAGAIN) {
                result_.error_number = errno;
            }
            return;
        }
        read_from(output_slot, result_.output);
        read_from(error_slot, result_.error);
        enforce_output_limit();
        if (watched_[exit_slot].revents != 0) {
            exit_seen_ = true;
            drain_end_ = Clock::now() + drain_after_exit;
            watched_[exit_slot].fd = -1;
        }
        result_.interrupted = watched_[stop_slot].revents != 0;
        enforce_deadline();
    }

    // One read per wake-up, so that neither stream waits on the other.
    void read_from(Slot slot, KeptBytes& into) {
        if (watched_[slot].revents == 0) {
            return;
        }
        ssize_t count = read_chunk(watched_[slot].fd, into, read_size);
        if (count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR)) {
            watched_[slot].fd = -1;
        }
    }

    // Whatever already sits in the pipe when reading stops: all the child wrote before
    // it ended is kept even if this thread was held up past the drain bound. Taken
    // by size, so a background writer cannot keep it going.
    void take_buffered(Slot slot, KeptBytes& into) {
        int available = 0;
        if (watched_[slot].fd < 0 || ioctl(watched_[slot].fd, FIONREAD, &available) != 0) {
            return;
        }
        while (available > 0) {
            ssize_t count = read_chunk(watched_[slot].fd, into,
                                       std::min(read_size, static_cast<std::size_t>(available)));
            if (count <= 0) {
                return;
            }
            available -= static_cast<int>(count);
        }
    }

    static ssize_t read_chunk(int fd, KeptBytes& into, std::size_t limit) {
        std::array<char, read_size> buffer;
        ssize_t count = read(fd, buffer.data(), std::min(limit, buffer.size()));
        if (count > 0) {
            into.append(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
        }
        return count;
    }

    // A flood is cut off at once: the group is killed and nothing more is read, so that
    // it costs no more than reading the limit did.
    void enforce_output_limit() {
        if (result_.over_output_limit) {
            return;
        }
        if (result_.output.total() > output_limit_) {
            result_.over_output_limit = Stream::standard_output;
        } else if (result_.error.total() > output_limit_) {
            result_.over_output_limit = Stream::standard_error;
        } else {
            return;
        }
        child_.kill_group();
        watched_[output_slot].fd = -1;
        watched_[error_slot].fd = -1;
    }

    void enforce_deadline() {
        if (!exit_seen_ && !result_.timed_out && !result_.over_output_limit && deadline_ &&
            Clock::now() >= *deadline_) {
            child_.kill_group();
            result_.timed_out = true;
        }
    }

    const Child& child_;
    Deadline deadline_;
    std::uint64_t output_limit_;
    std::array<pollfd, slot_count> watched_{};
    bool exit_seen_ = false;
    Clock::time_point drain_end_{};
    Captured result_;
};

}  // namespace

Captured capture(const Child& child, Deadline deadline, std::uint64_t output_limit, int stop_fd) {
    return CaptureLoop(child, deadline, output_limit, stop_fd).run();
}

}  // namespace process::detail
