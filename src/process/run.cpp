/*
 * Runs one command from start to result on the calling thread. It prepares a wake event for stop
 * requests, spawns the child, registers its group and lets the capture read both streams until the
 * run is over. A run cut short has its group killed first; then, in every case, the ending signal
 * is read, the child reaped and the group handed to its lasting owner. A stop or a read failure
 * becomes an error, while a timeout or too much output still gives a result with what was
 * captured.
 */
#include "process/run.hpp"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "platform/child_control.hpp"
#include "platform/wake_event.hpp"
#include "process/capture.hpp"
#include "process/child.hpp"
#include "text/utf8.hpp"

namespace process {

namespace {

// The reason of a run the caller stopped; it is no failure of the system, so it
// reads as what happened rather than as an errno.
class StopCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "process.run"; }
    std::string message(int) const override { return "run interrupted"; }
    // The number is ignored, so a code of this category matches operation_canceled whatever its
    // value.
    std::error_condition default_error_condition(int) const noexcept override {
        return std::errc::operation_canceled;
    }
};

platform::SystemError interrupted(const Command& command) {
    // An error code holds only a pointer to its category, and categories compare by address, so a
    // single static one serves every error handed out.
    static const StopCategory category;
    return {std::error_code(ECANCELED, category), {}, command.program};
}

platform::SystemError system_error(int error_number, std::string operation,
                                   const Command& command) {
    return {std::error_code(error_number, std::system_category()), std::move(operation),
            command.program};
}

// Bounded so that adding it to the clock cannot overflow.
constexpr std::chrono::seconds longest_limit = std::chrono::hours(24 * 365 * 100);

detail::Deadline deadline_for(const Command& command) {
    if (!command.time_limit) {
        return std::nullopt;
    }
    // A negative limit counts as 0: with -5 seconds the deadline is the current moment.
    auto limit = std::clamp(*command.time_limit, std::chrono::seconds(0), longest_limit);
    return std::chrono::steady_clock::now() + limit;
}

// A stop request arrives on another thread; a wake event turns it into something
// the capture loop can wait for.
class StopEvent {
public:
    explicit StopEvent(const std::stop_token& stop)
        : event_(stop.stop_possible() ? made() : std::nullopt),
          on_stop_(stop, Raise{event_ && *event_ ? &event_->value() : nullptr}) {}

    // Why the event could not be made, when it could not.
    const platform::SystemError* failure() const {
        return event_ && !*event_ ? &event_->error() : nullptr;
    }

    // None when no stop can be requested.
    const platform::WakeEvent* event() const {
        return event_ && *event_ ? &event_->value() : nullptr;
    }

private:
    struct Raise {
        const platform::WakeEvent* event;
        void operator()() const {
            if (event != nullptr) {
                event->raise();
            }
        }
    };

    static std::optional<platform::SystemResult<platform::WakeEvent>> made() {
        return platform::WakeEvent::create();
    }

    // Two layers: an empty optional means no stop can ever be requested, a failed result inside it
    // that the event could not be made.
    std::optional<platform::SystemResult<platform::WakeEvent>> event_;
    // Declared after event_, so it is built once the event exists and destroyed first. Its
    // destructor waits for a callback running on another thread, so raise() never reaches a
    // destroyed event.
    std::stop_callback<Raise> on_stop_;
};

}  // namespace

Command& Command::arg(std::string value) {
    args.push_back(std::move(value));
    return *this;
}

Command& Command::set_env(std::string name, std::string value) {
    env.emplace_back(std::move(name), std::move(value));
    return *this;
}

Command& Command::unset_env(std::string name) {
    unset.push_back(std::move(name));
    return *this;
}

platform::SystemResult<RunResult> run(const Command& command, std::stop_token stop,
                                      GroupRegistry* registry) {
    if (stop.stop_requested()) {
        return interrupted(command);
    }
    // Made before the child starts, so a failure here leaves no process to clean up.
    const StopEvent stop_event(stop);
    if (const platform::SystemError* failure = stop_event.failure()) {
        return system_error(failure->code.value(), "watch for a stop request while running",
                            command);
    }
    const auto start = std::chrono::steady_clock::now();
    platform::SystemResult<detail::Child> started = detail::Child::spawn(command);
    if (!started) {
        return started.error();
    }
    detail::Child& child = started.value();
    auto group = std::make_shared<ProcessGroup>(child.pid(), registry);
    detail::Captured captured =
        detail::capture(child, deadline_for(command), command.output_limit, stop_event.event());
    const bool ended_by_itself = !captured.interrupted && !captured.timed_out &&
                                 !captured.over_output_limit && captured.error_number == 0;
    if (!ended_by_itself) {
        child.kill_group();
    }
    // Read before the reaping, which is the child owner's part; the pid is still the
    // child's until then.
    const std::optional<int> signal = child.ending_signal();
    int exit_code = child.reap();
    group->take_over(child.take_group());
    // Taken before the leftover group is ended and the text converted, so neither counts as
    // running time.
    const auto wall_time = std::chrono::steady_clock::now() - start;
    if (!ended_by_itself) {
        group->end();
        // Dropped so that leftover_group stays empty for a killed run.
        group.reset();
    }
    // Checked before the read error: a run that was stopped and also failed to read reports the
    // stop.
    if (captured.interrupted) {
        return interrupted(command);
    }
    if (captured.error_number != 0) {
        return system_error(captured.error_number, "read the output of", command);
    }
    RunResult result;
    result.exit_code = exit_code;
    // The kept bytes are cut by count, which can split a multi-byte character, so the conversion
    // comes after the cut.
    result.standard_output =
        text::lossy_utf8(std::move(captured.output).take(result.output_bytes_dropped));
    result.standard_error =
        text::lossy_utf8(std::move(captured.error).take(result.error_bytes_dropped));
    result.timed_out = captured.timed_out;
    result.over_output_limit = captured.over_output_limit;
    result.streams_held_open = captured.streams_left_open;
    result.input_held_open = ended_by_itself && child.input_still_open();
    result.signal = signal;
    result.wall_time = wall_time;
    result.leftover_group = std::move(group);
    return result;
}

}  // namespace process
