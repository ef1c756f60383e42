// waitpid and waitid, retried when a signal cuts them short; the requests are SIGTERM
// and SIGKILL.
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <system_error>

#include "platform/child_control.hpp"

namespace platform {
namespace {

ChildEnd end_of(int status) {
    if (WIFEXITED(status)) {
        return {WEXITSTATUS(status), std::nullopt};
    }
    // Without WUNTRACED or WCONTINUED waitpid gives only exits and deaths by signal, so the empty
    // result below is a fallback.
    if (WIFSIGNALED(status)) {
        return {std::nullopt, WTERMSIG(status)};
    }
    return {};
}

}  // namespace

// Once waiting for it failed there is no child left to hold either.
ChildEnd reap(ChildHandle& child) {
    if (!child) {
        return {};
    }
    int status = 0;
    pid_t waited = -1;
    do {
        waited = ::waitpid(child.pid(), &status, 0);
    } while (waited < 0 && errno == EINTR);
    child.reset();
    return waited > 0 ? end_of(status) : ChildEnd{};
}

SystemResult<std::optional<ChildEnd>> reap_if_ended(ChildHandle& child) {
    if (!child) {
        return SystemError{std::error_code(ECHILD, std::system_category()), "wait for a child", {}};
    }
    int status = 0;
    pid_t waited = -1;
    do {
        waited = ::waitpid(child.pid(), &status, WNOHANG);
    } while (waited < 0 && errno == EINTR);
    if (waited < 0) {
        SystemError error = failed("wait for a child");
        child.reset();
        return error;
    }
    // Zero means the child still runs: a success holding an absent end, distinct from the error
    // above, and the handle stays held.
    if (waited == 0) {
        return std::optional<ChildEnd>{};
    }
    child.reset();
    return std::optional<ChildEnd>{end_of(status)};
}

std::optional<int> ending_signal(const ChildHandle& child) {
    if (!child) {
        return std::nullopt;
    }
    siginfo_t info{};
    int rc = -1;
    do {
        rc = ::waitid(P_PID, static_cast<id_t>(child.pid()), &info, WEXITED | WNOWAIT);
    } while (rc < 0 && errno == EINTR);
    // si_status is a signal number only for these two codes. After a plain exit it holds the exit
    // code, so a child exiting with 9 would otherwise pass for one ended by SIGKILL.
    if (rc != 0 || (info.si_code != CLD_KILLED && info.si_code != CLD_DUMPED)) {
        return std::nullopt;
    }
    return info.si_status;
}

void ask_child_to_end(const ChildHandle& child) {
    // An empty handle may carry pid 0, which kill() takes as the caller's whole process group, or
    // the id of a reaped child, which another process may have by now.
    if (child) {
        ::kill(child.pid(), SIGTERM);
    }
}

void kill_child(const ChildHandle& child) {
    // The same guard as in ask_child_to_end.
    if (child) {
        ::kill(child.pid(), SIGKILL);
    }
}

}  // namespace platform
