// A program started by a test, as a child of the test: killed and reaped
// with the object, unless the test reaped it itself.
#pragma once

#include <signal.h>
#include <sys/wait.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/spawn.hpp"

namespace support {

class SpawnedProcess {
public:
    explicit SpawnedProcess(const std::vector<std::string>& argv,
                            const std::vector<std::string>& variables = {}) {
        platform::SpawnRequest request;
        request.program = argv.front();
        request.arguments.assign(argv.begin() + 1, argv.end());
        request.environment = variables;
        platform::SystemResult<platform::Spawned> started = platform::spawn(request);
        if (!started) {
            throw std::runtime_error("cannot start " + argv.front());
        }
        pid_ = started->child.pid();
        child_ = std::move(started->child);
    }
    SpawnedProcess(const SpawnedProcess&) = delete;
    SpawnedProcess& operator=(const SpawnedProcess&) = delete;
    ~SpawnedProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            reap_now();
        }
    }

    pid_t pid() const { return pid_; }
    // For the platform's verbs on it, while it is not reaped.
    const platform::ChildHandle& handle() const { return child_; }

    // Its wait status when it had already ended and not been reaped; absent when it
    // was still running (it is reaped either way).
    std::optional<int> reap_if_ended() {
        int status = 0;
        const pid_t reaped = ::waitpid(pid_, &status, WNOHANG);
        if (reaped != pid_) {
            return std::nullopt;
        }
        pid_ = -1;
        child_.reset();
        return status;
    }

    // Waits until it has ended, leaving it unreaped.
    void await_end() const {
        siginfo_t info{};
        ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT);
    }

    // Waits for it and reaps it; its pid is free for others from then on.
    void reap_now() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        child_.reset();
    }

private:
    pid_t pid_ = -1;
    platform::ChildHandle child_;
};

// A shell that waits until `file` exists, then runs `then` (an exec or an exit).
inline std::vector<std::string> wait_for_file(const std::string& file, const std::string& then) {
    return {"/bin/sh", "-c", "while [ ! -e '" + file + "' ]; do sleep 0.01; done; " + then};
}

}  // namespace support
