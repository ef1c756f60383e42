// The handle is a pidfd: bound to the process, so a signal sent through it never
// reaches a later process with the same pid, and it becomes readable once the
// process has ended. Through syscall(): the glibc 2.36 header declares pidfd_open
// without C linkage.
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/process_facts.hpp"
#include "platform/process_handle.hpp"
#include "posix/request_signal.hpp"
#include "posix/posix.hpp"

namespace platform {

class ProcessHandle::Binding {
public:
    explicit Binding(posix::UniqueFd pidfd) : pidfd(std::move(pidfd)) {}
    posix::UniqueFd pidfd;
};

namespace {

std::string process_named(pid_t pid) {
    return "process " + std::to_string(pid);
}

}  // namespace

ProcessHandle::ProcessHandle(pid_t pid, std::unique_ptr<Binding> binding)
    : pid_(pid), binding_(std::move(binding)) {}
ProcessHandle::ProcessHandle(ProcessHandle&&) noexcept = default;
ProcessHandle& ProcessHandle::operator=(ProcessHandle&&) noexcept = default;
ProcessHandle::~ProcessHandle() = default;

SystemResult<ProcessHandle> ProcessHandle::open(pid_t pid) {
    if (pid < 1) {
        return SystemError{std::make_error_code(std::errc::no_such_process),
                           "open a handle on " + process_named(pid),
                           {}};
    }
    posix::UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (!pidfd) {
        return failed("open a handle on " + process_named(pid));
    }
    return ProcessHandle(pid, std::make_unique<Binding>(std::move(pidfd)));
}

// The pidfd keeps the pid reserved only while the process has not been reaped; a
// reading that is followed by "not ended" was therefore a reading of this process.
bool ProcessHandle::confirm(const CommandLineCheck& is_meant) {
    const std::optional<std::vector<std::string>> seen = command_line(pid_);
    return seen && is_meant(*seen) && !has_ended();
}

SystemResult<void> ProcessHandle::send(Request request) const {
    const int signal_number = signal_for(request);
    if (::syscall(SYS_pidfd_send_signal, binding_->pidfd.get(), signal_number, nullptr, 0) != 0) {
        return failed("signal " + process_named(pid_));
    }
    return {};
}

bool ProcessHandle::ended_within(std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd exit_watch{binding_->pidfd.get(), POLLIN, 0};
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

}  // namespace platform
