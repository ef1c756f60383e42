/*
 * Opens, signals and watches one process through a pidfd, using raw system calls and poll().
 * ProcessHandle::open pairs the descriptor with its pid; signal and ended_within then act on the
 * descriptor, and the pid only words the errors.
 */
#include "posix/process_handle.hpp"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace posix {

namespace {

std::string process_named(pid_t pid) {
    return "process " + std::to_string(pid);
}

}  // namespace

SystemResult<UniqueFd> open_pidfd(pid_t pid) {
    UniqueFd fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (!fd) {
        return failed("open a handle on " + process_named(pid));
    }
    return fd;
}

SystemResult<ProcessHandle> ProcessHandle::open(pid_t pid) {
    // pidfd_open would refuse these as an invalid argument; answering here gives callers the same
    // error as for a pid that is not in use.
    if (pid < 1) {
        return SystemError{std::make_error_code(std::errc::no_such_process),
                           "open a handle on " + process_named(pid), {}};
    }
    SystemResult<UniqueFd> fd = open_pidfd(pid);
    if (!fd) {
        return fd.error();
    }
    return ProcessHandle(std::move(fd).value(), pid);
}

SystemResult<void> ProcessHandle::signal(int signal_number) const {
    if (::syscall(SYS_pidfd_send_signal, fd_.get(), signal_number, nullptr, 0) != 0) {
        return failed("signal " + process_named(pid_));
    }
    return {};
}

bool ProcessHandle::ended_within(std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        // Rounded up, so that 0.4 ms left waits 1 ms; rounded down it would be 0, and the wait
        // would end before the deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd exit_watch{fd_.get(), POLLIN, 0};
        // A negative timeout would make poll() wait without end, so a deadline already passed
        // becomes 0, a single look.
        const int ready = ::poll(&exit_watch, 1, static_cast<int>(std::max<long>(left.count(), 0)));
        if (ready > 0) {
            return true;
        }
        // A signal arriving during the wait interrupts it; the rest is waited again.
        if (ready == 0 || errno != EINTR || left.count() <= 0) {
            return false;
        }
    }
}

}  // namespace posix
