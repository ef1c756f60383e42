// The watcher is forked, not spawned: a copy of the harness needs nothing but the
// run's directory handed over. The pipe is its only link; one short write per line is atomic
// on a pipe, so threads telling it of groups need no lock.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>

#include "platform/console.hpp"
#include "platform/descriptors.hpp"
#include "platform/run_watcher.hpp"
#include "platform/tree_removal.hpp"
#include "posix/posix.hpp"

namespace platform {

// Closing the pipe lets the watcher go; it is then waited for.
class RunWatcher::Link {
public:
    Link(posix::UniqueFd to_watcher, pid_t watcher)
        : to_watcher(std::move(to_watcher)), watcher(watcher) {}
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;
    ~Link() {
        to_watcher.reset();
        int status = 0;
        while (waitpid(watcher, &status, 0) < 0 && errno == EINTR) {
        }
    }

    posix::UniqueFd to_watcher;
    pid_t watcher;
};

namespace {

// Out of the terminal's reach, with only the pipe and standard error open, so that
// nothing the watcher holds keeps a reader of the report waiting.
int detach_watcher(int from_harness) {
    setpgid(0, 0);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (int signal_number :
         {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU}) {
        sigaction(signal_number, &ignore, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
    }
    constexpr int pipe_fd = STDERR_FILENO + 1;
    if (from_harness != pipe_fd) {
        dup2(from_harness, pipe_fd);
    }
    close_descriptors_from(pipe_fd + 1);
    return pipe_fd;
}

void note_change(const std::string& line, std::set<pid_t>& groups) {
    if (line.size() < 2) {
        return;
    }
    pid_t group = static_cast<pid_t>(std::strtol(line.c_str() + 1, nullptr, 10));
    if (group <= 0) {
        return;
    }
    if (line[0] == '+') {
        groups.insert(group);
    } else {
        groups.erase(group);
    }
}

// The groups still listed when the pipe closes.
std::set<pid_t> groups_left(int fd) {
    std::set<pid_t> groups;
    std::string pending;
    char buffer[4096];
    while (true) {
        ssize_t count = read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        pending.append(buffer, static_cast<std::size_t>(count));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            note_change(pending.substr(0, end), groups);
            pending.erase(0, end + 1);
        }
    }
    return groups;
}

bool remove_run_directory(const std::filesystem::path& run_directory) {
    const SystemResult<void> removed = remove_tree(run_directory);
    if (!removed) {
        write_standard_error("error: could not remove " + run_directory.string() + ": " +
                             removed.error().code.message() + "\n");
    }
    return removed.has_value();
}

// The watcher's whole life, in the forked child.
[[noreturn]] void watch(int from_harness, const std::filesystem::path& run_directory) {
    for (pid_t group : groups_left(detach_watcher(from_harness))) {
        kill(-group, SIGKILL);
    }
    _exit(remove_run_directory(run_directory) ? 0 : 1);
}

// A watcher that is gone makes this fail quietly (SIGPIPE is ignored in a run).
void tell(const posix::UniqueFd& to_watcher, char change, pid_t group) {
    const std::string line = change + std::to_string(group) + "\n";
    ssize_t written = -1;
    do {
        written = ::write(to_watcher.get(), line.data(), line.size());
    } while (written < 0 && errno == EINTR);
}

}  // namespace

SystemResult<RunWatcher> RunWatcher::start(const std::filesystem::path& run_directory) {
    const std::string operation = "start the watcher that cleans up after the run";
    // Started before any thread of the run, so no spawn can find a pipe end that a
    // back end has yet to mark close-on-exec.
    SystemResult<Pipe> ends = open_cloexec_pipe();
    if (!ends) {
        return SystemError{ends.error().code, operation, {}};
    }
    posix::UniqueFd from_harness = std::move(ends->read);
    posix::UniqueFd to_watcher = std::move(ends->write);
    pid_t watcher = fork();
    if (watcher < 0) {
        return failed(operation);
    }
    if (watcher == 0) {
        to_watcher.reset();
        watch(from_harness.release(), run_directory);
    }
    return RunWatcher(std::make_unique<Link>(std::move(to_watcher), watcher));
}

RunWatcher::RunWatcher(std::unique_ptr<Link> link) : link_(std::move(link)) {}
RunWatcher::RunWatcher(RunWatcher&&) noexcept = default;
RunWatcher& RunWatcher::operator=(RunWatcher&&) noexcept = default;

RunWatcher::~RunWatcher() = default;

void RunWatcher::group_started(ProcessId group) {
    tell(link_->to_watcher, '+', group);
}

void RunWatcher::group_ended(ProcessId group) {
    tell(link_->to_watcher, '-', group);
}

}  // namespace platform
