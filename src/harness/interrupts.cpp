#include "harness/interrupts.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

#include "harness/wording.hpp"

namespace harness {
namespace {

sigset_t interrupt_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGQUIT);
    return set;
}

// How often the watcher looks up from waiting to see whether the run has ended.
constexpr timespec watch_tick{0, 20'000'000};

[[noreturn]] void end_process_now(int signal_number) {
    std::string note = "\nsecond " + signal_name(signal_number) +
                       ": ending at once without waiting for running tests\n";
    [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, note.data(), note.size());
    std::_Exit(128 + signal_number);
}

}  // namespace

BlockedInterrupts::BlockedInterrupts() {
    sigset_t set = interrupt_signals();
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

BlockedInterrupts::~BlockedInterrupts() {
    sigset_t pending_here;
    sigemptyset(&pending_here);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        if (sigismember(&previous_, signal_number) == 0) {
            sigaddset(&pending_here, signal_number);
        }
    }
    constexpr timespec no_wait{0, 0};
    while (sigtimedwait(&pending_here, nullptr, &no_wait) > 0) {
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
    sigset_t set = interrupt_signals();
    while (!stop.stop_requested()) {
        int signal_number = sigtimedwait(&set, nullptr, &watch_tick);
        if (signal_number <= 0) {
            continue;
        }
        int earlier = 0;
        if (!received_.compare_exchange_strong(earlier, signal_number)) {
            end_process_now(signal_number);
        }
        on_interrupt.request_stop();
    }
}

}  // namespace harness
