// Help pages and usage lines, written from the same nodes the matcher walks.
// A path names a command level from the top: {root}, {root, live},
// {root, live, start}. Hidden subcommands and aliases are never listed.
#pragma once

#include <span>
#include <string>

#include "cli/internal/grammar_nodes.hpp"

namespace cli {

using NodePath = std::span<const Node* const>;

// "rook live start".
std::string command_path(NodePath path);

// "Usage: rook poll [OPTIONS] ID [MODE]" and a newline.
std::string usage_line(NodePath path);

// The about text, the usage line, then the positionals, the options and the
// subcommands of the level, each with its help text.
std::string help_page_text(NodePath path);

}  // namespace cli
