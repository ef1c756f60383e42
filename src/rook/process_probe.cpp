#include "rook/process_probe.hpp"

#include <signal.h>

#include <cerrno>
#include <limits>

#include "platform/process_facts.hpp"

namespace rook {

std::optional<platform::ProcessId> as_process_id(std::int64_t value) {
    if (value < 1 || value > std::numeric_limits<platform::ProcessId>::max()) {
        return std::nullopt;
    }
    return static_cast<platform::ProcessId>(value);
}

// A process whose state cannot be learnt counts as running: it answered the signal.
bool is_running(platform::ProcessId pid) {
    if (pid < 1) {
        return false;
    }
    const bool exists = ::kill(pid, 0) == 0 || errno == EPERM;
    return exists && !platform::is_zombie(pid).value_or(false);
}

std::vector<std::string> command_line_of(platform::ProcessId pid) {
    return platform::command_line(pid).value_or(std::vector<std::string>{});
}

}  // namespace rook
