// sigtimedwait waits with a bound and takes the signal in one call.
#include <signal.h>

#include <cerrno>
#include <ctime>

#include "platform/signal_wait.hpp"

namespace platform {
namespace {

sigset_t set_of(std::span<const int> signals) {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal_number : signals) {
        sigaddset(&set, signal_number);
    }
    return set;
}

}  // namespace

SystemResult<std::optional<int>> take_signal(std::span<const int> signals,
                                             std::chrono::milliseconds limit) {
    const sigset_t set = set_of(signals);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit);
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(limit - seconds);
    const timespec bound{static_cast<time_t>(seconds.count()),
                         static_cast<long>(nanoseconds.count())};
    const int taken = ::sigtimedwait(&set, nullptr, &bound);
    if (taken > 0) {
        return std::optional<int>(taken);
    }
    // EAGAIN: the bound passed; EINTR: a handler of another signal ran.
    if (errno == EAGAIN || errno == EINTR) {
        return std::optional<int>();
    }
    return failed("take a signal");
}

SystemResult<std::optional<int>> take_pending_signal(std::span<const int> signals) {
    return take_signal(signals, std::chrono::milliseconds(0));
}

}  // namespace platform
