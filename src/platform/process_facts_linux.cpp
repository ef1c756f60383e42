// The kernel shows each process under /proc/<pid>.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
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
