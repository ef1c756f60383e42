// Conversion of a parse result into typed command values, one function per
// level. The result is consumed. Failures are values with the same kinds
// that the parser uses for the same situations.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "cli/commands.hpp"
#include "cli/error_kind.hpp"
#include "cli/internal/parse_tree.hpp"

namespace cli {

struct ConversionError {
    ErrorKind kind;
    std::string message;
};

// True for the primary name of a top-level subcommand; aliases and `live`
// subcommand names are not included.
bool has_subcommand(std::string_view name);

// A result whose subcommand is absent or unknown at the top level converts
// to a `Cli` without a command.
std::variant<Cli, ConversionError> convert_top_level(ParseTree&& result);

std::variant<Commands, ConversionError> convert_commands(ParseTree&& result);

std::variant<LiveCommands, ConversionError> convert_live_commands(ParseTree&& result);

}  // namespace cli
