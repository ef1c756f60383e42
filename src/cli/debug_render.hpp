// Renderings of parsed command values for messages: `Name { field: value, ... }`,
// a bare `Name` for an alternative without fields, None / Some(...) for optionals.
#pragma once

#include <optional>
#include <string>

#include "cli/commands.hpp"

namespace cli {

std::string debug(const LiveCommands& command);
std::string debug(const Commands& command);
std::string debug(const std::optional<Commands>& command);
std::string debug(const Cli& cli);

}  // namespace cli
