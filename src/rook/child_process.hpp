// Starting other programs. A ChildProcess owns a started child and always reaps it:
// waiting is the normal path; a child still running when its owner is released is
// killed and reaped. Where this process can be ended outright with no chance to pass
// that on (Windows), the child is held so that it ends with this process. A detached
// start hands the new process over to the system on purpose (new session, standard
// streams on the null device) and keeps nothing of it.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/child_handle.hpp"
#include "platform/native.hpp"
#include "platform/process_group.hpp"
#include "rook/result.hpp"

namespace rook {

class ChildProcess {
public:
    // Standard streams are inherited, so the child's output reaches ours unchanged.
    static Result<ChildProcess> spawn(const std::filesystem::path& program,
                                      const std::vector<std::string>& args,
                                      const std::vector<std::string>& environment);

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    // Waits for the end; a termination request to this process is passed on to the
    // child. The child's exit code, or 128 plus the signal that ended it.
    int wait_forwarding_termination();

private:
    explicit ChildProcess(platform::ChildHandle child, platform::ChildGroup held = {})
        : child_(std::move(child)), held_(std::move(held)) {}
    platform::ChildHandle child_;
    // Released after the child is reaped, taking with it whatever the child left.
    platform::ChildGroup held_;
};

// Starts `program` with `args` in a session of its own, standard streams on the
// null device and nothing else inherited, so it never holds the caller's
// pipes open. Gives the new process id.
Result<platform::ProcessId> spawn_detached(const std::filesystem::path& program,
                             const std::vector<std::string>& args);

}  // namespace rook
