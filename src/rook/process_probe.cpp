#include "rook/process_probe.hpp"

#include <limits>

#include "platform/process_exists.hpp"
#include "platform/process_facts.hpp"

namespace rook {

std::optional<platform::ProcessId> as_process_id(std::int64_t value) {
    if (value < 1 || value > std::numeric_limits<platform::ProcessId>::max()) {
        return std::nullopt;
    }
    return static_cast<platform::ProcessId>(value);
}

// A process whose state cannot be learnt counts as running: it is known to exist.
bool is_running(platform::ProcessId pid) {
    return platform::process_exists(pid) && !platform::is_zombie(pid).value_or(false);
}

std::vector<std::string> command_line_of(platform::ProcessId pid) {
    return platform::command_line(pid).value_or(std::vector<std::string>{});
}

}  // namespace rook
