// sigpending tells which signals wait; sigwait on one that waits takes it at once.
// Neither bounds a wait, so the bounded wait looks again after each short sleep.
#include <signal.h>

#include <algorithm>
#include <system_error>
#include <thread>

#include "platform/signal_wait.hpp"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// How long a signal may wait unnoticed: short against any human's patience.
constexpr std::chrono::milliseconds look_interval{10};

}  // namespace

SystemResult<std::optional<int>> take_pending_signal(std::span<const int> signals) {
    sigset_t pending;
    sigemptyset(&pending);
    if (::sigpending(&pending) != 0) {
        return failed("look for pending signals");
    }
    for (const int signal_number : signals) {
        if (sigismember(&pending, signal_number) != 1) {
            continue;
        }
        sigset_t just_this;
        sigemptyset(&just_this);
        sigaddset(&just_this, signal_number);
        int taken = 0;
        if (const int error = ::sigwait(&just_this, &taken); error != 0) {
            return SystemError{std::error_code(error, std::system_category()), "take a signal", {}};
        }
        return std::optional<int>(taken);
    }
    return std::optional<int>();
}

SystemResult<std::optional<int>> take_signal(std::span<const int> signals,
                                             std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        SystemResult<std::optional<int>> taken = take_pending_signal(signals);
        if (!taken || taken->has_value()) {
            return taken;
        }
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) {
            return taken;
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(left, look_interval));
    }
}

}  // namespace platform
