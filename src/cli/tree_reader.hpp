// Reads a matched CLI11 definition into the plain parse-result form, one
// node per level: the chosen subcommand by primary name, every argument of
// it by id with defaults and flag values filled in, and the words of a
// trailing list.
#pragma once

#include <string>
#include <vector>

#include <CLI/App.hpp>

#include "cli/parse_tree.hpp"

namespace cli {

ParseTree read_parse_tree(const CLI::App& root);

// The words of a subcommand's trailing list. CLI11 leaves them unparsed, with
// an end-of-options marker "--" in front when one came before the positionals.
std::vector<std::string> trailing_words(const CLI::App& app);

}  // namespace cli
