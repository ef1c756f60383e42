/*
 * Keeps a set of live process groups from the lines the harness sends through a pipe, and cleans
 * up when that pipe closes. The watcher first detaches itself, then reads until end of file, kills
 * the groups still in the set and removes the directory tree. Its exit status tells whether the
 * removal worked.
 */
#include "harness/guard_watch.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <set>
#include <string>

#include "platform/descriptors.hpp"
#include "tempdir/remove_tree.hpp"

namespace harness {
namespace {

// Out of the terminal's reach, with only the pipe and standard error open, so that
// nothing the watcher holds keeps a reader of the report waiting.
int detach_watcher(int from_harness) {
    setpgid(0, 0);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN,
                              SIGTTOU}) {
        sigaction(signal_number, &ignore, nullptr);
    }
    // The signal mask is inherited across fork, so signals blocked in the parent would stay
    // blocked here.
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
    // With the pipe at descriptor 3, one sweep from 4 up closes the rest.
    platform::close_descriptors_from(pipe_fd + 1);
    return pipe_fd;
}

void note_change(const std::string& line, std::set<pid_t>& groups) {
    if (line.size() < 2) {
        return;
    }
    pid_t group = static_cast<pid_t>(std::strtol(line.c_str() + 1, nullptr, 10));
    // Group 0 would make the later kill hit the watcher's own group.
    if (group <= 0) {
        return;
    }
    if (line[0] == '+') {
        groups.insert(group);
    } else {
        groups.erase(group);
    }
}

}  // namespace

void watch_for_harness_end(int from_harness, const std::filesystem::path& root) {
    const int fd = detach_watcher(from_harness);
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
        // A read may end inside a line: "+12" then "3\n" adds group 123.
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            note_change(pending.substr(0, end), groups);
            pending.erase(0, end + 1);
        }
    }
    for (pid_t group : groups) {
        // Killed before the removal, so that they do not go on writing into the tree.
        kill(-group, SIGKILL);
    }
    const platform::SystemResult<void> removed = tempdir::remove_tree(root);
    if (!removed) {
        std::string note = "error: could not remove " + root.string() + ": " +
                           removed.error().code.message() + "\n";
        [[maybe_unused]] ssize_t ignored = write(STDERR_FILENO, note.data(), note.size());
    }
    // Skips exit handlers and stream buffers copied from the parent by fork.
    _exit(removed ? 0 : 1);
}

}  // namespace harness
