// The CLI11 definition of the `rook` command line, derived from the grammar.
// Every call builds a fresh definition owned by the caller.
#pragma once

#include <memory>
#include <string>

#include <CLI/App.hpp>

#include "cli/descriptors.hpp"

namespace cli {

// Raised by the parser for a text argument that is not valid UTF-8.
class InvalidUtf8Error : public CLI::ParseError {
  public:
    explicit InvalidUtf8Error(const std::string& message)
        : CLI::ParseError(message, CLI::ExitCodes::ValidationError) {}
};

inline constexpr std::string_view help_subcommand_name = "help";

std::unique_ptr<CLI::App> make_definition();

// The name under which the definition holds an argument: "ID" for a
// positional, "--session-id" for a named one.
std::string option_name(const grammar::ArgumentDecl& decl);

}  // namespace cli
