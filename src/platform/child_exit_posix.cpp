// A thread per child blocks in waitid() with WNOWAIT, which sees the end without
// reaping, and then writes one byte into a pipe. The pipe's ends are made
// close-on-exec after pipe() returns; the caller keeps other starts out of that
// window (see the header).
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <system_error>
#include <thread>

#include "platform/child_exit.hpp"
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

posix::SystemResult<ChildExit> ChildExit::watch(pid_t child) {
    const std::string operation = "watch for the end of process " + std::to_string(child);
    std::array<int, 2> ends{};
    if (::pipe(ends.data()) != 0) {
        return posix::failed(operation);
    }
    posix::UniqueFd readable(ends[0]);
    posix::UniqueFd writable(ends[1]);
    if (::fcntl(ends[0], F_SETFD, FD_CLOEXEC) != 0 || ::fcntl(ends[1], F_SETFD, FD_CLOEXEC) != 0) {
        return posix::failed(operation);
    }
    auto watch = std::make_unique<Watch>(child, std::move(readable), std::move(writable));
    try {
        watch->start();
    } catch (const std::system_error& error) {
        return posix::SystemError{error.code(), operation, {}};
    }
    return ChildExit(std::move(watch));
}

int ChildExit::ready_fd() const {
    return watch_ ? watch_->ready_fd() : -1;
}

}  // namespace platform
