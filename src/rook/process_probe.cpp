#include "rook/process_probe.hpp"

#include <signal.h>

#include <cerrno>
#include <limits>
#include <string_view>

#include "rook/file_io.hpp"

namespace rook {
namespace {

// The largest argument vector Linux accepts, with room to spare.
constexpr std::size_t proc_entry_limit = 4 * 1024 * 1024;

std::string proc_entry(pid_t pid, std::string_view name) {
    return "/proc/" + std::to_string(pid) + "/" + std::string(name);
}

// The state letter follows the parenthesised command name, which may itself hold ')'.
bool is_zombie(pid_t pid) {
    const std::optional<std::string> stat = read_file(proc_entry(pid, "stat"), proc_entry_limit);
    if (!stat) {
        return false;
    }
    const std::size_t name_end = stat->rfind(')');
    return name_end != std::string::npos && name_end + 2 < stat->size() &&
           (*stat)[name_end + 2] == 'Z';
}

}  // namespace

std::optional<pid_t> as_process_id(std::int64_t value) {
    if (value < 1 || value > std::numeric_limits<pid_t>::max()) {
        return std::nullopt;
    }
    return static_cast<pid_t>(value);
}

bool is_running(pid_t pid) {
    if (pid < 1) {
        return false;
    }
    const bool exists = ::kill(pid, 0) == 0 || errno == EPERM;
    return exists && !is_zombie(pid);
}

std::vector<std::string> command_line_of(pid_t pid) {
    std::vector<std::string> args;
    const std::optional<std::string> raw = read_file(proc_entry(pid, "cmdline"), proc_entry_limit);
    if (!raw) {
        return args;
    }
    std::string_view rest = *raw;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\0');
        args.emplace_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
    return args;
}

}  // namespace rook
