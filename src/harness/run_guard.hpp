// The guard that outlives the harness (platform/run_watcher.hpp). Started first,
// before any thread, it starts a watcher that knows the run's private temporary
// directory and hears of every process group the run starts and ends. However the
// harness goes away, SIGKILL and the OOM killer included, the watcher then kills the
// groups still listed, removes the directory, and exits. A Ctrl-C or a closed
// terminal reaches the harness alone, which cleans up itself. Processes that leave
// their group (detached daemons) are not followed; they lose their sandbox with the
// directory. Failing to start it is a platform failure, given back as a
// platform::SystemResult for the harness to word.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/native.hpp"
#include "platform/run_watcher.hpp"
#include "process/process.hpp"

namespace harness {

class RunGuard final : public process::GroupRegistry {
    struct Key {};

public:
    // Starts the watcher for `root`. Only while this process runs a single thread.
    static platform::SystemResult<std::unique_ptr<RunGuard>> start(
        const std::filesystem::path& root);

    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;
    // Lets the watcher go (it finds nothing left to do when the run cleaned up) and
    // waits for it.
    ~RunGuard() override = default;

    void group_started(platform::ProcessId group) override;
    void group_ended(platform::ProcessId group) override;

    // Through start() only.
    RunGuard(Key, platform::RunWatcher watcher) : watcher_(std::move(watcher)) {}

private:
    platform::RunWatcher watcher_;
};

}  // namespace harness
