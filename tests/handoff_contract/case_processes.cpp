#include "handoff_contract/case_processes.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

#include "platform/process_facts.hpp"
#include "platform/this_process.hpp"
#include "support/support.hpp"

namespace handoff_contract {

namespace fs = std::filesystem;

std::vector<platform::ProcessId> descendants_of(platform::ProcessId root) {
    const std::optional<std::vector<platform::ProcessEntry>> table = platform::all_processes();
    if (!table) {
        return {};
    }
    std::vector<platform::ProcessId> found;
    std::vector<platform::ProcessId> parents{root};
    while (!parents.empty()) {
        std::vector<platform::ProcessId> children;
        for (const platform::ProcessEntry& process : *table) {
            for (const platform::ProcessId parent : parents) {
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

std::vector<platform::ProcessId> processes_naming(const fs::path& sandbox) {
    return platform::processes_whose_environment_holds(sandbox.string())
        .value_or(std::vector<platform::ProcessId>{});
}

namespace {

bool names_sandbox(platform::ProcessId pid, const fs::path& sandbox) {
    for (const platform::ProcessId holder : processes_naming(sandbox)) {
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

// Where the system is asked through a program of its own (ps), a loaded machine can
// leave a question unanswered for a while: only a process seen gone has ended.
constexpr std::chrono::seconds unanswered_bound{10};

CaseProcess started_child(platform::ProcessId pid, const fs::path& sandbox, std::string_view what,
                          std::string_view ended) {
    std::optional<platform::ProcessHandle> handle;
    bool gone = false;
    support::eventually(
        [&] {
            platform::SystemResult<platform::ProcessHandle> opened =
                platform::ProcessHandle::open(pid);
            gone = !opened && opened.error().code == std::errc::no_such_process;
            if (opened && opened->confirm(any_command_line)) {
                handle = std::move(opened).value();
            }
            return gone || handle || (opened && opened->has_ended());
        },
        unanswered_bound);
    if (!handle || handle->has_ended()) {
        return {std::nullopt, std::string(ended)};
    }
    if (platform::parent_of(pid) != platform::this_process_id() || !names_sandbox(pid, sandbox)) {
        return {std::nullopt, std::string(what) + " is not among this case's processes: pid " +
                                  std::to_string(pid) +
                                  " is no child of this process naming its sandbox"};
    }
    return {std::move(handle), {}};
}

std::vector<platform::ProcessHandle> open_processes_naming(const fs::path& sandbox) {
    std::vector<platform::ProcessHandle> opened;
    for (const platform::ProcessId pid : processes_naming(sandbox)) {
        if (platform::SystemResult<platform::ProcessHandle> handle =
                platform::ProcessHandle::open(pid);
            handle && handle->confirm(any_command_line)) {
            opened.push_back(std::move(handle).value());
        }
    }
    if (opened.empty()) {
        return opened;
    }
    // Opened after they were found: each must still name the sandbox, or its pid went
    // to another process in between.
    const std::vector<platform::ProcessId> still_naming = processes_naming(sandbox);
    std::erase_if(opened, [&still_naming](const platform::ProcessHandle& handle) {
        return std::find(still_naming.begin(), still_naming.end(), handle.pid()) ==
               still_naming.end();
    });
    return opened;
}

SandboxReaper::~SandboxReaper() {
    for (const platform::ProcessHandle& process : open_processes_naming(sandbox_)) {
        (void)process.kill();
        (void)process.ended_within(std::chrono::seconds(2));
    }
}

}  // namespace handoff_contract
