// The kernel shows each process under /proc/<pid>.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>
#include <system_error>
#include <utility>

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
    posix::SystemResult<std::string> content = posix::read_to_end(file.get(), proc_entry_limit);
    if (!content) {
        return std::nullopt;
    }
    return std::move(content).value();
}

// The decimal number at the start of `text`.
std::optional<pid_t> parse_pid(std::string_view text) {
    pid_t pid = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
    if (error != std::errc() || pid < 0) {
        return std::nullopt;
    }
    return pid;
}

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

}  // namespace

std::optional<bool> is_zombie(pid_t pid) {
    const std::optional<std::string> fields = stat_after_name(pid);
    if (!fields) {
        return std::nullopt;
    }
    return fields->front() == 'Z';
}

std::optional<pid_t> parent_of(pid_t pid) {
    const std::optional<std::string> fields = stat_after_name(pid);
    if (!fields) {
        return std::nullopt;
    }
    return parse_pid(std::string_view(*fields).substr(std::min<std::size_t>(2, fields->size())));
}

std::optional<std::chrono::milliseconds> cpu_time(pid_t pid) {
    const std::optional<std::string> fields = stat_after_name(pid);
    const long ticks_per_second = ::sysconf(_SC_CLK_TCK);
    if (!fields || ticks_per_second <= 0) {
        return std::nullopt;
    }
    // After the state letter: ppid, pgrp, session, tty, tpgid, flags, four fault
    // counts, then user and system time in clock ticks.
    constexpr std::size_t user_time_field = 11;
    std::string_view rest = *fields;
    for (std::size_t field = 0; field < user_time_field; ++field) {
        const std::size_t space = rest.find(' ');
        if (space == std::string_view::npos) {
            return std::nullopt;
        }
        rest.remove_prefix(space + 1);
    }
    unsigned long long user = 0;
    unsigned long long system = 0;
    const char* end = rest.data() + rest.size();
    const auto [after_user, user_error] = std::from_chars(rest.data(), end, user);
    if (user_error != std::errc() || after_user == end || *after_user != ' ') {
        return std::nullopt;
    }
    if (std::from_chars(after_user + 1, end, system).ec != std::errc()) {
        return std::nullopt;
    }
    return std::chrono::milliseconds((user + system) * 1000 /
                                     static_cast<unsigned long long>(ticks_per_second));
}

std::optional<std::uint64_t> voluntary_waits(pid_t pid) {
    constexpr std::string_view label = "\nvoluntary_ctxt_switches:";
    const std::optional<std::string> status = read_proc_entry(pid, "status");
    const std::size_t at = status ? status->find(label) : std::string::npos;
    if (at == std::string::npos) {
        return std::nullopt;
    }
    std::string_view count = std::string_view(*status).substr(at + label.size());
    count.remove_prefix(std::min(count.find_first_not_of(" \t"), count.size()));
    std::uint64_t waits = 0;
    if (std::from_chars(count.data(), count.data() + count.size(), waits).ec != std::errc()) {
        return std::nullopt;
    }
    return waits;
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

}  // namespace platform
