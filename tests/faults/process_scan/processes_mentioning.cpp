// processes_mentioning TEXT...: every other process whose command line or environment
// holds one of the texts, a line each: its id, a space and its argument vector joined
// by spaces ("?" where it is unknown). processes_mentioning --kill TEXT...: kills each
// of them, through a handle opened before it is checked, so that no process that took
// over an id is reached. The fault checks of a Windows build run it under Wine, where
// only a Windows program sees Windows processes' environments. Where the system does
// not tell environments, standard error says so and command lines alone count.
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process_facts.hpp"
#include "platform/process_handle.hpp"
#include "platform/this_process.hpp"

namespace {

using Texts = std::vector<std::string>;

bool holds_any(const std::vector<std::string>& words, const Texts& texts) {
    for (const std::string& word : words) {
        for (const std::string& text : texts) {
            if (word.find(text) != std::string::npos) {
                return true;
            }
        }
    }
    return false;
}

std::string joined(const std::optional<std::vector<std::string>>& words) {
    if (!words) {
        return "?";
    }
    std::string line;
    for (const std::string& word : *words) {
        line += (line.empty() ? "" : " ") + word;
    }
    return line;
}

// The processes whose environment holds one of the texts; absent where environments
// are unknown.
std::optional<std::set<platform::ProcessId>> by_environment(const Texts& texts) {
    std::set<platform::ProcessId> found;
    for (const std::string& text : texts) {
        const auto holding = platform::processes_whose_environment_holds(text);
        if (!holding) {
            return std::nullopt;
        }
        found.insert(holding->begin(), holding->end());
    }
    return found;
}

bool kill_if_mentioning(platform::ProcessId pid, const Texts& texts) {
    auto handle = platform::ProcessHandle::open(pid);
    if (!handle) {
        return true;
    }
    const bool named = handle->confirm(
        [&](const std::vector<std::string>& words) { return holds_any(words, texts); });
    const auto environment_holds = named ? std::nullopt : by_environment(texts);
    if (!named && (!environment_holds || environment_holds->count(pid) == 0)) {
        return true;
    }
    const platform::SystemResult<void> killed = handle->kill();
    if (!killed && !handle->has_ended()) {
        std::cerr << "processes_mentioning: " << killed.error().message() << '\n';
        return false;
    }
    return true;
}

int scan(const Texts& texts, bool kill) {
    const auto processes = platform::all_processes();
    if (!processes) {
        std::cerr << "processes_mentioning: the processes cannot be listed\n";
        return 1;
    }
    const auto environment_holds = by_environment(texts);
    if (!environment_holds) {
        std::cerr << "processes_mentioning: environments are unknown here; command lines alone "
                     "count\n";
    }
    bool all_killed = true;
    for (const platform::ProcessEntry& process : *processes) {
        if (process.pid == platform::this_process_id()) {
            continue;
        }
        const auto words = platform::command_line(process.pid);
        if ((words && holds_any(*words, texts)) ||
            (environment_holds && environment_holds->count(process.pid) != 0)) {
            std::cout << process.pid << ' ' << joined(words) << '\n';
            all_killed = (!kill || kill_if_mentioning(process.pid, texts)) && all_killed;
        }
    }
    return all_killed ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Texts texts(argv + 1, argv + argc);
    const bool kill = !texts.empty() && texts.front() == "--kill";
    if (kill) {
        texts.erase(texts.begin());
    }
    if (texts.empty()) {
        std::cerr << "usage: processes_mentioning [--kill] TEXT...\n";
        return 2;
    }
    return scan(texts, kill);
}
