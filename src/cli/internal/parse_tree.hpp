// A parse result in plain form, one node per command level: the chosen
// subcommand (by primary name, with its own node) and the words of each
// argument by id, defaults and flag values ("true"/"false") filled in.
// Conversion reads only this form, so results the parser would never build
// can be made by hand.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cli {

struct ParseTree;

struct ChosenSubcommand {
    std::string name;
    std::unique_ptr<ParseTree> result;
};

struct ParseTree {
    std::optional<ChosenSubcommand> subcommand;
    // Words under the empty id "" belong to a subcommand the grammar does not declare.
    std::map<std::string, std::vector<std::string>, std::less<>> values;
};

}  // namespace cli
