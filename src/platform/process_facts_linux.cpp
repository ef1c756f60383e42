#include <fcntl.h>
#include <unistd.h>

#include <string_view>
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

}  // namespace

// The state letter follows the parenthesised command name, which may itself hold ')'.
std::optional<bool> is_zombie(pid_t pid) {
    const std::optional<std::string> stat = read_proc_entry(pid, "stat");
    if (!stat) {
        return std::nullopt;
    }
    const std::size_t name_end = stat->rfind(')');
    if (name_end == std::string::npos || name_end + 2 >= stat->size()) {
        return std::nullopt;
    }
    return (*stat)[name_end + 2] == 'Z';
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
