// Finding what a token names at one command level: a subcommand by its name
// or hidden alias, an option by its long form or its short letter. The
// parser's own -h/--help is found everywhere, -V/--version only at the top.
#pragma once

#include <string_view>

#include "cli/internal/grammar_nodes.hpp"

namespace cli {

// Null when `node` has no such subcommand; `help` names `help_node` at every
// level that has subcommands.
const Node* find_subcommand(const Node& node, std::string_view name);

// `name` as typed after "--", without any "=value".
const grammar::ArgumentDecl* find_long_option(const Node& node, std::string_view name);

// `letter` is one character as typed after "-".
const grammar::ArgumentDecl* find_short_option(const Node& node, std::string_view letter);

}  // namespace cli
