// The command-line name of every parsed command, for messages.
#pragma once

#include <string_view>

#include "cli/commands.hpp"

namespace rook {

std::string_view command_name(const cli::Commands& command);
std::string_view live_command_name(const cli::LiveCommands& command);

}  // namespace rook
