// Interruption of a run by an interrupt request (Ctrl-C, a termination request, a
// hang-up; platform/interrupt_requests.hpp) without signal handlers: the requests
// are held back from every thread of the run and a dedicated thread takes them, so
// that all clean-up happens in ordinary code.
#pragma once

#include <atomic>
#include <optional>
#include <stop_token>
#include <thread>

#include "platform/interrupt_requests.hpp"

namespace harness {

// Takes them on a thread of its own while a platform::HeldInterrupts, made before
// any thread of the run, holds them back. The first requests stop on
// `on_interrupt`; a second ends the process at once with the status a process ended
// by it reports (128+N), for a user who will not wait for the running cases to wind
// down.
class InterruptWatcher {
public:
    explicit InterruptWatcher(std::stop_source on_interrupt);
    InterruptWatcher(const InterruptWatcher&) = delete;
    InterruptWatcher& operator=(const InterruptWatcher&) = delete;

    // The signal number of the first request taken, if any.
    std::optional<int> received() const;

    // Stops watching; later requests stay pending. Also done on destruction.
    void stop();

private:
    void watch(std::stop_token stop, std::stop_source on_interrupt);

    std::atomic<int> received_{0};
    std::jthread thread_;
};

}  // namespace harness
