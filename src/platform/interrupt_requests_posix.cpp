// The requests are the signals SIGINT, SIGTERM, SIGHUP and SIGQUIT, blocked while
// held so that they stay pending until taken.
#include <signal.h>

#include <array>
#include <vector>

#include "platform/interrupt_requests.hpp"
#include "platform/signal_wait.hpp"

namespace platform {
namespace {

constexpr std::array<int, 4> interrupt_signals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

sigset_t interrupt_signal_set() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal_number : interrupt_signals) {
        sigaddset(&set, signal_number);
    }
    return set;
}

}  // namespace

struct HeldInterrupts::Before {
    sigset_t mask;
};

HeldInterrupts::HeldInterrupts() : before_(std::make_unique<Before>()) {
    const sigset_t set = interrupt_signal_set();
    // The old mask is saved by the same call that blocks. Signal masks belong to threads, so the
    // owner must be destroyed on the thread that made it.
    pthread_sigmask(SIG_BLOCK, &set, &before_->mask);
}

HeldInterrupts::~HeldInterrupts() {
    std::vector<int> blocked_here;
    for (const int signal_number : interrupt_signals) {
        // Signals already blocked before this owner stay pending. With a nested owner all four
        // were blocked, so the inner one drains nothing.
        if (sigismember(&before_->mask, signal_number) == 0) {
            blocked_here.push_back(signal_number);
        }
    }
    // Drained before the mask is restored, since a signal still pending when unblocked would be
    // delivered at once. An error ends the loop as an empty queue does.
    for (;;) {
        const auto taken = take_pending_signal(blocked_here);
        if (!taken || !taken->has_value()) {
            break;
        }
    }
    pthread_sigmask(SIG_SETMASK, &before_->mask, nullptr);
}

SystemResult<std::optional<InterruptRequest>> take_interrupt(std::chrono::milliseconds limit) {
    const SystemResult<std::optional<int>> taken = take_signal(interrupt_signals, limit);
    if (!taken) {
        return taken.error();
    }
    // The outer result tells a refused wait, the inner optional a wait that brought no signal.
    if (!taken->has_value()) {
        return std::optional<InterruptRequest>();
    }
    return std::optional<InterruptRequest>(InterruptRequest{**taken});
}

int exit_status_on(InterruptRequest request) {
    // SIGINT is 2, giving 130; SIGTERM is 15, giving 143.
    return 128 + request.signal_number;
}

}  // namespace platform
