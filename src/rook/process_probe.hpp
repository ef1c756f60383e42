// Questions about other processes, asked without disturbing them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/native.hpp"

namespace rook {

// A recorded number as a process id: absent unless 1 <= value <= the largest one
// (0 and negatives would address process groups when signalled).
std::optional<platform::ProcessId> as_process_id(std::int64_t value);

// The process exists (signalling it would succeed or be refused for permission) and
// has not already ended as an unreaped zombie.
bool is_running(platform::ProcessId pid);

// Its argument vector; empty when unknown, so that no caller takes it for a match.
std::vector<std::string> command_line_of(platform::ProcessId pid);

}  // namespace rook
