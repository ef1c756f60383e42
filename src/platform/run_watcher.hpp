// A watcher that outlives this process, to clean up after it however it goes away
// (killed outright or by the OOM killer included). It hears of every process group
// this process starts and ends; once this process has gone, it kills the groups still
// listed, removes the run's directory and exits. It stays out of the terminal's reach, so that
// a Ctrl-C or a closed terminal reaches this process alone, which cleans up itself.
// Processes that leave their group (detached daemons) are not followed.
//
// Back ends: the POSIX one forks the watcher, which reads "+N" and "-N" lines from a
// pipe until its last writer, this process, is gone. The Windows one puts this
// process, and so all it starts, in a job that ends when the watcher (this program
// started again) finds this process gone; there a group needs no telling.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/native.hpp"
#include "platform/system_result.hpp"

namespace platform {

class RunWatcher {
public:
    // Starts the watcher for the run whose private directory is `run_directory`,
    // which it removes last (a failure to is told on standard error, the one stream
    // the watcher keeps, and in its exit status). Only while this process runs a
    // single thread, before it starts any child.
    static SystemResult<RunWatcher> start(const std::filesystem::path& run_directory);

    RunWatcher(RunWatcher&&) noexcept;
    RunWatcher& operator=(RunWatcher&&) noexcept;
    // Lets the watcher go (it finds nothing left to do when the run cleaned up after
    // itself) and waits for it.
    ~RunWatcher();

    // Safe to call from any thread.
    void group_started(ProcessId group);
    void group_ended(ProcessId group);

private:
    // The way to the watcher; each back end defines its own.
    class Link;

    explicit RunWatcher(std::unique_ptr<Link> link);

    std::unique_ptr<Link> link_;
};

}  // namespace platform
