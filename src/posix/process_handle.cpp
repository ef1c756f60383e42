#include "posix/process_handle.hpp"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace posix {

UniqueFd open_pidfd(pid_t pid) {
    return UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
}

std::optional<ProcessHandle> ProcessHandle::open(pid_t pid) {
    if (pid < 1) {
        return std::nullopt;
    }
    UniqueFd fd = open_pidfd(pid);
    if (!fd) {
        return std::nullopt;
    }
    return ProcessHandle(std::move(fd), pid);
}

bool ProcessHandle::signal(int signal_number) const {
    return ::syscall(SYS_pidfd_send_signal, fd_.get(), signal_number, nullptr, 0) == 0;
}

bool ProcessHandle::ended_within(std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd exit_watch{fd_.get(), POLLIN, 0};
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
