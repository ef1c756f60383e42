// Interruption of a run by SIGINT, SIGTERM, SIGHUP or SIGQUIT without signal handlers: the signals
// are blocked in every thread of the run and a dedicated thread takes them
// (platform/signal_wait.hpp), so that all clean-up happens in ordinary code.
#pragma once

#include <signal.h>

#include <atomic>
#include <optional>
#include <stop_token>
#include <thread>

namespace harness {

// Blocks those signals in the calling thread, and so in every thread started
// from it afterwards, for the guard's lifetime. On release, such signals still
// pending are discarded (the run is over; there is nothing left to interrupt)
// and the previous mask comes back.
class BlockedInterrupts {
public:
    BlockedInterrupts();
    ~BlockedInterrupts();
    BlockedInterrupts(const BlockedInterrupts&) = delete;
    BlockedInterrupts& operator=(const BlockedInterrupts&) = delete;

private:
    sigset_t previous_;
};

// Takes them on a thread of its own while they are blocked. The
// first requests stop on `on_interrupt`; a second ends the process at once with
// status 128+N, for a user who will not wait for the running cases to wind down.
class InterruptWatcher {
public:
    explicit InterruptWatcher(std::stop_source on_interrupt);
    InterruptWatcher(const InterruptWatcher&) = delete;
    InterruptWatcher& operator=(const InterruptWatcher&) = delete;

    // The first signal taken, if any.
    std::optional<int> received() const;

    // Stops watching; later signals stay pending. Also done on destruction.
    void stop();

private:
    void watch(std::stop_token stop, std::stop_source on_interrupt);

    std::atomic<int> received_{0};
    std::jthread thread_;
};

}  // namespace harness
