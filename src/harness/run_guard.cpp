#include "harness/run_guard.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "harness/guard_watch.hpp"
#include "platform/descriptors.hpp"

namespace harness {

platform::SystemResult<std::unique_ptr<RunGuard>> RunGuard::start(
    const std::filesystem::path& root) {
    const std::string operation = "start the watcher that cleans up after the run";
    // Started before any thread of the run, so no spawn can find a pipe end that a
    // back end has yet to mark close-on-exec.
    platform::SystemResult<platform::Pipe> ends = platform::open_cloexec_pipe();
    if (!ends) {
        return platform::SystemError{ends.error().code, operation, {}};
    }
    posix::UniqueFd from_harness = std::move(ends->read);
    posix::UniqueFd to_watcher = std::move(ends->write);
    pid_t watcher = fork();
    if (watcher < 0) {
        return platform::failed(operation);
    }
    if (watcher == 0) {
        to_watcher.reset();
        watch_for_harness_end(from_harness.release(), root);
    }
    return std::make_unique<RunGuard>(Key{}, std::move(to_watcher), watcher);
}

RunGuard::~RunGuard() {
    to_watcher_.reset();
    int status = 0;
    while (waitpid(watcher_, &status, 0) < 0 && errno == EINTR) {
    }
}

void RunGuard::group_started(pid_t group) {
    tell('+', group);
}

void RunGuard::group_ended(pid_t group) {
    tell('-', group);
}

// One short write per line: atomic on a pipe, so threads need no lock. A watcher
// that is gone makes this fail quietly (SIGPIPE is ignored in a run).
void RunGuard::tell(char change, pid_t group) {
    const std::string line = change + std::to_string(group) + "\n";
    ssize_t written = -1;
    do {
        written = ::write(to_watcher_.get(), line.data(), line.size());
    } while (written < 0 && errno == EINTR);
}

}  // namespace harness
