#include "handoff_contract/case_processes.hpp"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <utility>

#include "platform/process_facts.hpp"
#include "support/support.hpp"

namespace handoff_contract {

namespace fs = std::filesystem;

std::vector<pid_t> descendants_of(pid_t root) {
    const std::optional<std::vector<platform::ProcessEntry>> table = platform::all_processes();
    if (!table) {
        return {};
    }
    std::vector<pid_t> found;
    std::vector<pid_t> parents{root};
    while (!parents.empty()) {
        std::vector<pid_t> children;
        for (const platform::ProcessEntry& process : *table) {
            for (const pid_t parent : parents) {
                if (process.parent == parent && process.pid != root) {
                    children.push_back(process.pid);
                }
            }
        }
        found.insert(found.end(), children.begin(), children.end());
        parents = std::move(children);
    }
    return found;
}

std::vector<pid_t> processes_naming(const fs::path& sandbox) {
    std::vector<pid_t> running;
    for (const pid_t pid : platform::processes_whose_environment_holds(sandbox.string())
                               .value_or(std::vector<pid_t>{})) {
        if (platform::is_zombie(pid) == false) {
            running.push_back(pid);
        }
    }
    return running;
}

namespace {

bool names_sandbox(pid_t pid, const fs::path& sandbox) {
    for (const pid_t holder : processes_naming(sandbox)) {
        if (holder == pid) {
            return true;
        }
    }
    return false;
}

// Whatever it shows: what makes it the process meant is asked apart.
bool any_command_line(const std::vector<std::string>&) {
    return true;
}

}  // namespace

CaseProcess started_child(pid_t pid, const fs::path& sandbox, std::string_view what,
                          std::string_view ended) {
    posix::SystemResult<platform::ProcessHandle> opened = platform::ProcessHandle::open(pid);
    if (!opened) {
        return {std::nullopt, std::string(ended)};
    }
    platform::ProcessHandle handle = std::move(opened).value();
    if (!handle.confirm(any_command_line) || handle.has_ended()) {
        return {std::nullopt, std::string(ended)};
    }
    if (platform::parent_of(pid) != ::getpid() || !names_sandbox(pid, sandbox)) {
        return {std::nullopt, std::string(what) + " is not among this case's processes: pid " +
                                  std::to_string(pid) +
                                  " is no child of this process naming its sandbox"};
    }
    return {std::move(handle), {}};
}

std::vector<platform::ProcessHandle> open_processes_naming(const fs::path& sandbox) {
    std::vector<platform::ProcessHandle> handles;
    for (const pid_t pid : processes_naming(sandbox)) {
        posix::SystemResult<platform::ProcessHandle> opened = platform::ProcessHandle::open(pid);
        // Opened after it was found: it must still name the sandbox, or the pid went
        // to another process in between.
        if (opened && opened->confirm(any_command_line) && names_sandbox(pid, sandbox)) {
            handles.push_back(std::move(opened).value());
        }
    }
    return handles;
}

SandboxReaper::~SandboxReaper() {
    for (const platform::ProcessHandle& process : open_processes_naming(sandbox_)) {
        (void)process.signal(SIGKILL);
        (void)process.ended_within(std::chrono::seconds(2));
    }
}

}  // namespace handoff_contract
