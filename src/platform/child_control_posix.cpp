// waitpid and waitid, retried when a signal cuts them short; the requests are SIGTERM
// and SIGKILL.
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>

#include "platform/child_control.hpp"

namespace platform {
namespace {

ChildEnd end_of(int status) {
    if (WIFEXITED(status)) {
        return {WEXITSTATUS(status), std::nullopt};
    }
    if (WIFSIGNALED(status)) {
        return {std::nullopt, WTERMSIG(status)};
    }
    return {};
}

}  // namespace

ChildEnd reap(ProcessId child) {
    int status = 0;
    pid_t waited = -1;
    do {
        waited = ::waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    return waited > 0 ? end_of(status) : ChildEnd{};
}

SystemResult<std::optional<ChildEnd>> reap_if_ended(ProcessId child) {
    int status = 0;
    pid_t waited = -1;
    do {
        waited = ::waitpid(child, &status, WNOHANG);
    } while (waited < 0 && errno == EINTR);
    if (waited < 0) {
        return failed("wait for a child");
    }
    if (waited == 0) {
        return std::optional<ChildEnd>{};
    }
    return std::optional<ChildEnd>{end_of(status)};
}

std::optional<int> ending_signal(ProcessId child) {
    siginfo_t info{};
    int rc = -1;
    do {
        rc = ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT);
    } while (rc < 0 && errno == EINTR);
    if (rc != 0 || (info.si_code != CLD_KILLED && info.si_code != CLD_DUMPED)) {
        return std::nullopt;
    }
    return info.si_status;
}

void ask_child_to_end(ProcessId child) {
    ::kill(child, SIGTERM);
}

void kill_child(ProcessId child) {
    ::kill(child, SIGKILL);
}

}  // namespace platform
