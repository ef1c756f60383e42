// The kernel shows each process under /proc/<pid>.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/process_facts.hpp"
#include "posix/posix.hpp"

namespace platform {
namespace {

// The largest argument vector Linux accepts, with room to spare.
constexpr std::size_t proc_entry_limit = 4 * 1024 * 1024;

// /proc entries report no size: they are read until their end.
std::optional<std::string> read_proc_entry(pid_t pid, std::string_view name) {
    const std::string path = "/proc/" + std::to_string(pid) + "/" + std::string(name);
    const posix::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) {
        return std::nullopt;
    }
    SystemResult<std::string> content = posix::read_to_end(file.get(), proc_entry_limit);
    if (!content) {
        return std::nullopt;
    }
    return std::move(content).value();
}

// The non-negative decimal number at the start of `text`, after any blanks.
template <typename Number>
std::optional<Number> leading_number(std::string_view text) {
    text.remove_prefix(std::min(text.find_first_not_of(" \t"), text.size()));
    Number number{};
    if (std::from_chars(text.data(), text.data() + text.size(), number).ec != std::errc()) {
        return std::nullopt;
    }
    if constexpr (std::is_signed_v<Number>) {
        if (number < 0) {
            return std::nullopt;
        }
    }
    return number;
}

// Field `index` (from 0) of space-separated `fields`; empty when there are fewer.
std::string_view field(std::string_view fields, std::size_t index) {
    for (; index > 0; --index) {
        const std::size_t space = fields.find(' ');
        if (space == std::string_view::npos) {
            return {};
        }
        fields.remove_prefix(space + 1);
    }
    return fields.substr(0, fields.find(' '));
}

// Fields of /proc/<pid>/stat, counted from the state letter: ppid, pgrp, session,
// tty, tpgid, flags, four fault counts, then user and system time in clock ticks.
constexpr std::size_t parent_field = 1;
constexpr std::size_t user_time_field = 11;
constexpr std::size_t system_time_field = 12;

// The fields of /proc/<pid>/stat after the parenthesised command name, which may
// itself hold ')': "S PPID ...", the state letter first.
std::optional<std::string> stat_after_name(pid_t pid) {
    const std::optional<std::string> stat = read_proc_entry(pid, "stat");
    const std::size_t name_end = stat ? stat->rfind(')') : std::string::npos;
    if (name_end == std::string::npos || name_end + 2 >= stat->size()) {
        return std::nullopt;
    }
    return stat->substr(name_end + 2);
}

std::optional<char> state_letter(pid_t pid) {
    const std::optional<std::string> fields = stat_after_name(pid);
    if (!fields) {
        return std::nullopt;
    }
    return fields->front();
}

}  // namespace

std::optional<bool> is_zombie(pid_t pid) {
    const std::optional<char> state = state_letter(pid);
    return state ? std::optional<bool>(*state == 'Z') : std::nullopt;
}

std::optional<bool> is_stopped(pid_t pid) {
    const std::optional<char> state = state_letter(pid);
    return state ? std::optional<bool>(*state == 'T' || *state == 't') : std::nullopt;
}

std::optional<pid_t> parent_of(pid_t pid) {
    const std::optional<std::string> fields = stat_after_name(pid);
    if (!fields) {
        return std::nullopt;
    }
    return leading_number<pid_t>(field(*fields, parent_field));
}

std::optional<std::chrono::milliseconds> cpu_time(pid_t pid) {
    const std::optional<std::string> fields = stat_after_name(pid);
    const long ticks_per_second = ::sysconf(_SC_CLK_TCK);
    if (!fields || ticks_per_second <= 0) {
        return std::nullopt;
    }
    const auto user = leading_number<std::uint64_t>(field(*fields, user_time_field));
    const auto system = leading_number<std::uint64_t>(field(*fields, system_time_field));
    if (!user || !system) {
        return std::nullopt;
    }
    return std::chrono::milliseconds((*user + *system) * 1000 /
                                     static_cast<std::uint64_t>(ticks_per_second));
}

std::optional<std::uint64_t> voluntary_waits(pid_t pid) {
    constexpr std::string_view label = "\nvoluntary_ctxt_switches:";
    const std::optional<std::string> status = read_proc_entry(pid, "status");
    const std::size_t at = status ? status->find(label) : std::string::npos;
    if (at == std::string::npos) {
        return std::nullopt;
    }
    return leading_number<std::uint64_t>(std::string_view(*status).substr(at + label.size()));
}

std::optional<std::vector<std::string>> command_line(pid_t pid) {
    const std::optional<std::string> raw = read_proc_entry(pid, "cmdline");
    if (!raw) {
        return std::nullopt;
    }
    std::vector<std::string> args;
    std::string_view rest = *raw;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\0');
        args.emplace_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
    return args;
}

namespace {

// The pids /proc lists now; absent when it cannot be read.
std::optional<std::vector<pid_t>> listed_pids() {
    const std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
    if (!proc) {
        return std::nullopt;
    }
    std::vector<pid_t> pids;
    while (const dirent* entry = ::readdir(proc.get())) {
        const std::string_view name = entry->d_name;
        pid_t pid = 0;
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (error == std::errc() && end == name.data() + name.size() && pid > 0) {
            pids.push_back(pid);
        }
    }
    return pids;
}

}  // namespace

// A process that ends while /proc is read is left out: it is no longer there to find.
std::optional<std::vector<ProcessEntry>> all_processes() {
    const std::optional<std::vector<pid_t>> pids = listed_pids();
    if (!pids) {
        return std::nullopt;
    }
    std::vector<ProcessEntry> processes;
    for (const pid_t pid : *pids) {
        if (const std::optional<pid_t> parent = parent_of(pid)) {
            processes.push_back({pid, *parent});
        }
    }
    return processes;
}

// /proc/<pid>/environ is readable only where this process may look into that one, and
// empty once the process has ended.
std::optional<std::vector<pid_t>> processes_whose_environment_holds(std::string_view text) {
    const std::optional<std::vector<pid_t>> pids = listed_pids();
    if (!pids) {
        return std::nullopt;
    }
    std::vector<pid_t> holders;
    for (const pid_t pid : *pids) {
        const std::optional<std::string> environment = read_proc_entry(pid, "environ");
        if (environment && environment->find(text) != std::string::npos) {
            holders.push_back(pid);
        }
    }
    return holders;
}

}  // namespace platform
