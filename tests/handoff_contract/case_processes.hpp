// The processes of one case, found only from what the case itself knows: the child a
// run of it started, that child's descendants, and the processes whose environment
// names the case's sandbox home (every process the program under test starts inherits
// its HOME, so a loop that left the started child's tree still shows it). Never by
// the argument vector a process shows: a rook.exe that is a script, or a launcher
// that execs the real program, shows another one than a direct start would.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process_handle.hpp"

namespace handoff_contract {

// The processes below `root` now (not `root` itself), each before its own children.
std::vector<platform::ProcessId> descendants_of(platform::ProcessId root);

// The running processes (no unreaped ones) whose environment names `sandbox`.
std::vector<platform::ProcessId> processes_naming(const std::filesystem::path& sandbox);

// A process of the case on a handle bound to it, or why there is none.
struct CaseProcess {
    std::optional<platform::ProcessHandle> handle;
    std::string problem;
};

// The child that a run of this case started as `pid` (a group witness names it), on a
// handle, once it is confirmed to be that child: running, a child of this process,
// and naming `sandbox` in its environment. The problem is `ended` when it ended
// first; when the process holding the pid is not among the case's, it says so of
// `what`.
CaseProcess started_child(platform::ProcessId pid, const std::filesystem::path& sandbox,
                          std::string_view what, std::string_view ended);

// Handles on the running processes that name `sandbox`, opened now; those that end
// meanwhile are left out.
std::vector<platform::ProcessHandle> open_processes_naming(const std::filesystem::path& sandbox);

// Kills whatever still runs naming `sandbox`, so that nothing a case
// started outlives it, whatever the program under test left behind. Declare it after
// the sandbox home and before any guard that stops an agent, so that it runs last,
// while the home is still there.
class SandboxReaper {
public:
    explicit SandboxReaper(std::filesystem::path sandbox) : sandbox_(std::move(sandbox)) {}
    SandboxReaper(const SandboxReaper&) = delete;
    SandboxReaper& operator=(const SandboxReaper&) = delete;
    ~SandboxReaper();

private:
    std::filesystem::path sandbox_;
};

}  // namespace handoff_contract
