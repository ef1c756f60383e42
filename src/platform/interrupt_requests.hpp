// Interrupt requests to this process: Ctrl-C, a termination request, a hang-up or a
// quit from the terminal. While they are held, none has its usual effect of ending
// the process; each waits until it is taken, so that whatever winding down it asks
// for happens in ordinary code rather than in a handler.
//
// A request is told by the number of the C signal that carries it (SIGINT, SIGTERM,
// and on POSIX systems SIGHUP and SIGQUIT), by which reports name it
// (signal_facts.hpp); nothing above this layer needs to know which numbers these are.
//
// Back ends: the POSIX one blocks the signals and takes them with signal_wait.hpp.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "platform/system_result.hpp"

namespace platform {

struct InterruptRequest {
    int signal_number;
};

// Holds interrupt requests back for its lifetime, from the calling thread and every
// thread it starts afterwards; made before any other thread of the process exists,
// it holds them from the whole process. On release, requests still waiting are
// dropped (whatever they would have interrupted is over) and the way requests were
// treated before comes back.
class HeldInterrupts {
public:
    HeldInterrupts();
    ~HeldInterrupts();
    HeldInterrupts(const HeldInterrupts&) = delete;
    HeldInterrupts& operator=(const HeldInterrupts&) = delete;

private:
    // What was held before; each back end defines it.
    struct Before;
    std::unique_ptr<Before> before_;
};

// Waits at most `limit` for an interrupt request held back by a HeldInterrupts and
// takes it; absent when none came (also when the wait was cut short). Fails when
// the system refuses the wait. While one thread waits, no other takes a request.
SystemResult<std::optional<InterruptRequest>> take_interrupt(std::chrono::milliseconds limit);

// The exit status by which a process that ends at once on `request` tells its
// caller so: 128+N on POSIX systems, as shells report a process that a signal ended.
int exit_status_on(InterruptRequest request);

}  // namespace platform
