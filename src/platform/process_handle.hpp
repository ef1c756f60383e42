// A handle on a process that is not our child (a recorded pid), for ending it:
// signal it and watch for its end without ever signalling a later process that
// reuses the pid. Open the handle first, then check that the process is the one
// meant; every later step goes through the handle.
//
// Back ends: Linux binds the handle to the process itself, so nothing sent through
// it reaches another. The portable one cannot bind to a process: it remembers the
// argument vector seen when the handle was opened (or last confirmed) and, right
// before each signal, refuses unless the process still shows that argument vector
// and has not ended; see process_handle_posix.cpp for the race that remains.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "posix/system_result.hpp"

namespace platform {

class ProcessHandle {
public:
    // Whether an argument vector (program name first) is that of the process meant.
    using CommandLineCheck = std::function<bool(const std::vector<std::string>&)>;

    // An error (no_such_process) when no such process exists; also an error when the
    // handle cannot be opened or the process cannot be told apart from a later one.
    static posix::SystemResult<ProcessHandle> open(pid_t pid);

    ProcessHandle(ProcessHandle&&) noexcept;
    ProcessHandle& operator=(ProcessHandle&&) noexcept;
    ~ProcessHandle();

    pid_t pid() const { return pid_; }

    // Reads the process's argument vector now: true when it is known, passes
    // `is_meant`, and the process is still running and the one this handle was opened
    // on. From then on that argument vector is what later signals check against (a
    // process that has just executed a new program shows the new one).
    bool confirm(const CommandLineCheck& is_meant);

    // An error when the process has already ended, refuses the signal, or can no
    // longer be confirmed to be the one this handle was opened on.
    posix::SystemResult<void> signal(int signal_number) const;

    // True once the process has ended (also as an unreaped zombie) within `limit`.
    bool ended_within(std::chrono::milliseconds limit) const;
    bool has_ended() const { return ended_within(std::chrono::milliseconds{0}); }

private:
    // What ties the handle to its process; each back end defines its own.
    class Binding;

    ProcessHandle(pid_t pid, std::unique_ptr<Binding> binding);

    pid_t pid_;
    std::unique_ptr<Binding> binding_;
};

}  // namespace platform
