// A watcher that outlives this process, to clean up after it however it goes away
// (killed outright or by the OOM killer included). It hears of every process group
// this process starts and ends; once this process has gone, it kills the groups still
// listed, runs its last step and exits. It stays out of the terminal's reach, so that
// a Ctrl-C or a closed terminal reaches this process alone, which cleans up itself.
// Processes that leave their group (detached daemons) are not followed.
//
// Back ends: the POSIX one forks the watcher, which reads "+N" and "-N" lines from a
// pipe until its last writer, this process, is gone.
#pragma once

#include <functional>
#include <memory>

#include "platform/native.hpp"
#include "platform/system_result.hpp"

namespace platform {

class RunWatcher {
public:
    // What the watcher does last, in its own process: true when it did its job, as
    // the watcher's exit status tells.
    using LastStep = std::function<bool()>;

    // Starts the watcher. Only while this process runs a single thread: the watcher
    // is a copy of it.
    static SystemResult<RunWatcher> start(LastStep last_step);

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
