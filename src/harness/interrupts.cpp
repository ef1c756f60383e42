/*
 * Blocks the interrupt signals and takes them one at a time on a watcher thread. The first is
 * stored in received_ and requests a stop; a further one ends the process. BlockedInterrupts must
 * be constructed before the watcher and the run's other threads start, since threads inherit the
 * mask.
 */
#include "harness/interrupts.hpp"

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness/wording.hpp"
#include "platform/signal_wait.hpp"

namespace harness {
namespace {

constexpr std::array<int, 4> interrupt_signal_numbers{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

sigset_t interrupt_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : interrupt_signal_numbers) {
        sigaddset(&set, signal_number);
    }
    return set;
}

// How often the watcher looks up from waiting to see whether the run has ended.
constexpr std::chrono::milliseconds watch_tick{20};

[[noreturn]] void end_process_now(int signal_number) {
    std::string note = "\nsecond " + signal_name(signal_number) +
                       ": ending at once without waiting for running tests\n";
    // Written directly to the descriptor, because _Exit flushes no streams and runs no
    // destructors.
    [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, note.data(), note.size());
    std::_Exit(128 + signal_number);
}

}  // namespace

BlockedInterrupts::BlockedInterrupts() {
    sigset_t set = interrupt_signals();
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

BlockedInterrupts::~BlockedInterrupts() {
    std::vector<int> blocked_here;
    for (int signal_number : interrupt_signal_numbers) {
        // Signals the caller had already blocked are left out and stay pending for it.
        if (sigismember(&previous_, signal_number) == 0) {
            blocked_here.push_back(signal_number);
        }
    }
    // Draining must precede restoring the mask: a signal still pending when unblocked would be
    // delivered then, by default ending the process.
    for (;;) {
        const auto taken = platform::take_pending_signal(blocked_here);
        if (!taken || !taken->has_value()) {
            break;
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

InterruptWatcher::InterruptWatcher(std::stop_source on_interrupt)
    : thread_([this, on_interrupt](std::stop_token stop) { watch(stop, on_interrupt); }) {}

std::optional<int> InterruptWatcher::received() const {
    int signal_number = received_.load();
    if (signal_number == 0) {
        return std::nullopt;
    }
    return signal_number;
}

void InterruptWatcher::stop() {
    thread_.request_stop();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void InterruptWatcher::watch(std::stop_token stop, std::stop_source on_interrupt) {
    while (!stop.stop_requested()) {
        const auto taken = platform::take_signal(interrupt_signal_numbers, watch_tick);
        // A timeout and a failed wait both lead back to the stop check.
        if (!taken || !taken->has_value()) {
            continue;
        }
        int signal_number = **taken;
        // The exchange succeeds only while received_ is 0. With SIGINT then SIGTERM, the first
        // stores 2; the second finds it taken and exits with 128 + 15 = 143.
        int earlier = 0;
        if (!received_.compare_exchange_strong(earlier, signal_number)) {
            end_process_now(signal_number);
        }
        on_interrupt.request_stop();
    }
}

}  // namespace harness
