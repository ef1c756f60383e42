// The guard that outlives the harness. Started first, before any thread, it forks
// a watcher that knows the run's private temporary directory and hears over a pipe
// of every process group the run starts and ends. However the harness goes away,
// SIGKILL and the OOM killer included, its end of the pipe closes; the watcher then
// kills the groups still listed and removes the directory, and exits. The watcher
// sits in a process group of its own and ignores the terminal's signals, so a
// Ctrl-C or a closed terminal reaches the harness alone, which cleans up itself.
// Processes that leave their group (detached daemons) are not followed; they lose
// their sandbox with the directory. Failing to start it is a platform failure, given
// back as a platform::SystemResult for the harness to word.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>

#include "posix/posix.hpp"
#include "process/process.hpp"

namespace harness {

class RunGuard final : public process::GroupRegistry {
    struct Key {};

public:
    // Forks the watcher for `root`. Only while this process runs a single thread.
    static platform::SystemResult<std::unique_ptr<RunGuard>> start(
        const std::filesystem::path& root);

    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;
    // Lets the watcher go (it finds nothing left to do when the run cleaned up) and
    // waits for it.
    ~RunGuard() override;

    void group_started(pid_t group) override;
    void group_ended(pid_t group) override;

    // Through start() only.
    RunGuard(Key, posix::UniqueFd to_watcher, pid_t watcher)
        : to_watcher_(std::move(to_watcher)), watcher_(watcher) {}

private:
    void tell(char change, pid_t group);

    posix::UniqueFd to_watcher_;
    pid_t watcher_;
};

}  // namespace harness
