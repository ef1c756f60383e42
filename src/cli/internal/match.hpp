// Matching an argument vector against the grammar. The matcher walks the
// nodes made from the declarations, one token at a time from the left, and
// yields the plain parse result that the conversion reads, or how the parse
// stopped: a help or version request, or a fault with its kind.
//
// The rules, at every command level:
// - At a level with subcommands, the first word chooses one (a hidden alias
//   chooses its primary name; `help` asks for a help page and takes only
//   subcommand names after it). An unknown word is an unrecognised subcommand.
// - `--` ends options: later words only fill positionals and a trailing list,
//   and choose no subcommand. `-` and `++` are ordinary words.
// - A token that starts with `-` (other than `-` itself) is an option, never a
//   value: an unknown one is unexpected; a known one met while another option
//   waits for its value leaves that option without its value. Values come as
//   `--name value`, `--name=value`, `-m value`, `-mvalue` or `-m=value`; short
//   flags cluster and are read left to right.
// - A flag takes no value; no option may be given twice.
// - Once a trailing list has its first word, every later token is a word.
// - Faults in tokens stop the match at the first one from the left; -h/--help
//   before any of them shows the help of its level. Faults of the whole line
//   (excluded options together, missing required positionals, a level left
//   without its subcommand) are looked for only once every token is read.
//
// The matcher reads the static declarations directly: a general option parser reads
// `--`, `++`, flag values and repeated options otherwise than these rules, and
// building its definition would cost most of a parse.
#pragma once

#include <span>
#include <string>
#include <variant>
#include <vector>

#include "cli/error_kind.hpp"
#include "cli/internal/grammar_nodes.hpp"
#include "cli/internal/parse_tree.hpp"

namespace cli {

// How a match ended without a parse result.
struct MatchStop {
    ErrorKind kind;
    // Empty for help and version requests.
    std::string message;
    // The level whose help page or usage line goes with it, from the top.
    std::vector<const Node*> path;
};

// `words` is the argument vector without the program name. The parse result
// has the chosen subcommand of every level by primary name, every value by
// argument id, and defaults and flag values ("true"/"false") filled in.
std::variant<ParseTree, MatchStop> match(std::span<const std::string> words);

}  // namespace cli
