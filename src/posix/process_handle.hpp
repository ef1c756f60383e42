// A handle on one process that stays bound to it (a pidfd): once opened, a signal
// sent through it never reaches a later process that reuses the pid. Open the
// handle first, then check that the process is the one meant; every later step
// goes through the handle.
#pragma once

#include <sys/types.h>

#include <chrono>

#include "posix/posix.hpp"
#include "posix/system_result.hpp"

namespace posix {

// A pidfd for `pid`. Through syscall(): the glibc 2.36 header declares pidfd_open
// without C linkage.
SystemResult<UniqueFd> open_pidfd(pid_t pid);

class ProcessHandle {
public:
    // An error (ESRCH) when no such process exists, or when the handle cannot be opened.
    static SystemResult<ProcessHandle> open(pid_t pid);

    pid_t pid() const { return pid_; }

    // An error when the process has already ended or refuses the signal.
    SystemResult<void> signal(int signal_number) const;

    // True once the process has ended (also as an unreaped zombie) within `limit`.
    bool ended_within(std::chrono::milliseconds limit) const;
    bool has_ended() const { return ended_within(std::chrono::milliseconds{0}); }

private:
    ProcessHandle(posix::UniqueFd fd, pid_t pid) : fd_(std::move(fd)), pid_(pid) {}

    posix::UniqueFd fd_;
    pid_t pid_;
};

}  // namespace posix
