// Without a way to bind to a process, the handle is a pid plus the argument vector
// it showed when the handle was opened or last confirmed. Right before each signal
// the process must still show that argument vector and not have ended; when either
// answer is unknown or differs, the signal is refused rather than risked.
//
// What remains: between that check and kill() the process can end, be reaped by its
// parent and its pid be taken by a new process with the same argument vector, which
// then receives the signal. The window is the time of one kill() after a reading of
// ps; a pid reused by a process with a different argument vector is always refused.
// ended_within() can only tell that a process with this pid exists: once the
// process was reaped and its pid reused, it keeps answering "not ended".
#include <signal.h>

#include <cerrno>
#include <string>
#include <thread>

#include "platform/process_facts.hpp"
#include "platform/process_handle.hpp"
#include "posix/request_signal.hpp"

namespace platform {

class ProcessHandle::Binding {
public:
    explicit Binding(std::vector<std::string> identity) : identity(std::move(identity)) {}
    std::vector<std::string> identity;
};

namespace {

using Clock = std::chrono::steady_clock;

// Each look at the process starts ps; this keeps the watch cheap.
constexpr std::chrono::milliseconds end_poll_interval{20};

std::string process_named(pid_t pid) {
    return "process " + std::to_string(pid);
}

SystemError refused(std::errc reason, std::string operation) {
    return {std::make_error_code(reason), std::move(operation), {}};
}

bool is_gone(pid_t pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

ProcessHandle::ProcessHandle(pid_t pid, std::unique_ptr<Binding> binding)
    : pid_(pid), binding_(std::move(binding)) {}
ProcessHandle::ProcessHandle(ProcessHandle&&) noexcept = default;
ProcessHandle& ProcessHandle::operator=(ProcessHandle&&) noexcept = default;
ProcessHandle::~ProcessHandle() = default;

SystemResult<ProcessHandle> ProcessHandle::open(pid_t pid) {
    const std::string operation = "open a handle on " + process_named(pid);
    if (pid < 1 || is_gone(pid)) {
        return refused(std::errc::no_such_process, operation);
    }
    std::optional<std::vector<std::string>> identity = command_line(pid);
    if (!identity || identity->empty()) {
        return refused(
            is_gone(pid) ? std::errc::no_such_process : std::errc::operation_not_permitted,
            operation);
    }
    return ProcessHandle(pid, std::make_unique<Binding>(std::move(*identity)));
}

bool ProcessHandle::confirm(const CommandLineCheck& is_meant) {
    std::optional<std::vector<std::string>> seen = command_line(pid_);
    // The state only once the argument vector is the one meant: each look starts ps.
    if (!seen || seen->empty() || !is_meant(*seen) || is_zombie(pid_) != false) {
        return false;
    }
    binding_->identity = std::move(*seen);
    return true;
}

SystemResult<void> ProcessHandle::send(Request request) const {
    const int signal_number = signal_for(request);
    const std::string operation = "signal " + process_named(pid_);
    if (is_zombie(pid_) != false || command_line(pid_) != binding_->identity) {
        return refused(
            is_gone(pid_) ? std::errc::no_such_process : std::errc::operation_not_permitted,
            operation);
    }
    if (::kill(pid_, signal_number) != 0) {
        return failed(operation);
    }
    return {};
}

bool ProcessHandle::ended_within(std::chrono::milliseconds limit) const {
    const auto deadline = Clock::now() + limit;
    while (true) {
        if (is_gone(pid_) || is_zombie(pid_) == true) {
            return true;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(end_poll_interval);
    }
}

}  // namespace platform
