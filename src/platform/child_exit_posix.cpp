// A thread per child blocks in waitid() with WNOWAIT, which sees the end without
// reaping, and then writes one byte into a pipe (close-on-exec as descriptors.hpp
// makes it, holding other starts off meanwhile).
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>

#include "platform/child_exit.hpp"
#include "platform/descriptors.hpp"
#include "posix/posix.hpp"

namespace platform {

class ChildExit::Watch {
public:
    Watch(pid_t child, posix::UniqueFd readable, posix::UniqueFd writable)
        : child_(child), readable_(std::move(readable)), writable_(std::move(writable)) {}
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    // The child has ended or is about to (see the header), so the wait returns.
    ~Watch() {
        if (waiter_.joinable()) {
            waiter_.join();
        }
    }

    void start() {
        waiter_ = std::thread([this] { await_end(); });
    }

    int ready_fd() const { return readable_.get(); }

private:
    // Also when waiting fails (no such child): the readiness handle must not stay
    // silent, or its poller would wait for ever.
    void await_end() const {
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(child_), &info, WEXITED | WNOWAIT) != 0 &&
               errno == EINTR) {
        }
        const char ended = 1;
        while (::write(writable_.get(), &ended, 1) < 0 && errno == EINTR) {
        }
    }

    pid_t child_;
    posix::UniqueFd readable_;
    posix::UniqueFd writable_;
    std::thread waiter_;
};

ChildExit::ChildExit(std::unique_ptr<Watch> watch) : watch_(std::move(watch)) {}
ChildExit::ChildExit(ChildExit&&) noexcept = default;
ChildExit& ChildExit::operator=(ChildExit&&) noexcept = default;
ChildExit::~ChildExit() = default;

SystemResult<ChildExit> ChildExit::watch(const ChildHandle& handle) {
    const ProcessId child = handle.pid();
    const std::string operation = "watch for the end of process " + std::to_string(child);
    SystemResult<Pipe> ends = open_cloexec_pipe();
    if (!ends) {
        return SystemError{ends.error().code, operation, {}};
    }
    auto watch = std::make_unique<Watch>(child, std::move(ends->read), std::move(ends->write));
    try {
        watch->start();
    } catch (const std::system_error& error) {
        return SystemError{error.code(), operation, {}};
    }
    return ChildExit(std::move(watch));
}

NativeHandle ChildExit::ready_handle() const {
    return watch_ ? watch_->ready_fd() : no_handle;
}

}  // namespace platform
