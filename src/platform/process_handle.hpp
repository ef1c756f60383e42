// A handle on a process that is not our child (a recorded pid), for ending it: ask it
// to end, interrupt, kill, suspend or resume it and watch for its end, without ever
// reaching a later process that reuses the pid. Open the handle first, then check that
// the process is the one meant; every later step goes through the handle.
//
// Back ends: each request is a signal on POSIX systems (SIGTERM, SIGINT, SIGKILL,
// SIGSTOP, SIGCONT). Linux binds the handle to the process itself, so nothing sent
// through it reaches another. The portable one cannot bind to a process: it remembers
// the argument vector seen when the handle was opened (or last confirmed) and, right
// before each request, refuses unless the process still shows that argument vector
// and has not ended; see process_handle_posix.cpp for the race that remains.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/native.hpp"
#include "platform/system_result.hpp"

namespace platform {

class ProcessHandle {
public:
    // Whether an argument vector (program name first) is that of the process meant.
    using CommandLineCheck = std::function<bool(const std::vector<std::string>&)>;

    // An error (no_such_process) when no such process exists; also an error when the
    // handle cannot be opened or the process cannot be told apart from a later one.
    static SystemResult<ProcessHandle> open(ProcessId pid);

    ProcessHandle(ProcessHandle&&) noexcept;
    ProcessHandle& operator=(ProcessHandle&&) noexcept;
    ~ProcessHandle();

    ProcessId pid() const { return pid_; }

    // Reads the process's argument vector now: true when it is known, passes
    // `is_meant`, and the process is still running and the one this handle was opened
    // on. From then on that argument vector is what later requests check against (a
    // process that has just executed a new program shows the new one).
    bool confirm(const CommandLineCheck& is_meant);

    // Each an error when the process has already ended, refuses the request, or can
    // no longer be confirmed to be the one this handle was opened on. Asking it to end
    // and interrupting it (as a service manager's stop and a Ctrl-C do) leave it to
    // the process how to end; kill() ends it at once; suspend() holds it until
    // resume().
    SystemResult<void> ask_to_end() const { return send(Request::end); }
    SystemResult<void> interrupt() const { return send(Request::interrupt); }
    SystemResult<void> kill() const { return send(Request::kill); }
    SystemResult<void> suspend() const { return send(Request::suspend); }
    SystemResult<void> resume() const { return send(Request::resume); }

    // What a caller can ask of the process; each back end says how it asks.
    enum class Request { end, interrupt, kill, suspend, resume };

    // True once the process has ended (also as an unreaped zombie) within `limit`.
    bool ended_within(std::chrono::milliseconds limit) const;
    bool has_ended() const { return ended_within(std::chrono::milliseconds{0}); }

private:
    // What ties the handle to its process; each back end defines its own.
    class Binding;

    // Each back end defines it.
    SystemResult<void> send(Request request) const;

    ProcessHandle(ProcessId pid, std::unique_ptr<Binding> binding);

    ProcessId pid_;
    std::unique_ptr<Binding> binding_;
};

// Kills a child of this process that has not been waited for yet, for when no
// handle on it could be opened or confirmed: until it is waited for, its id cannot
// pass to another process, so it needs no handle to be reached safely.
SystemResult<void> kill_unwaited_child(ProcessId child);

}  // namespace platform
