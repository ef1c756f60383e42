// Parsing a `rook` argument vector into a `Cli` value. The grammar is the
// static table of grammar_nodes.hpp, so a parse builds nothing to describe
// it; failures, help and version requests come back as a `ParseError` value.
// Nothing is printed and the process never ends here.
// The module's face is the headers beside this one; cli/internal/ is its machinery,
// included by nothing outside src/cli but the module's own unit tests.
#pragma once

#include <span>
#include <string>
#include <variant>

#include "cli/commands.hpp"
#include "cli/debug_render.hpp"  // a parsed value comes with its rendering for messages
#include "cli/parse_error.hpp"

namespace cli {

// `argv[0]` names the program and is not parsed.
std::variant<Cli, ParseError> try_parse(std::span<const std::string> argv);

}  // namespace cli
