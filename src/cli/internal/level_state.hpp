// One command level while it is being matched: its node, the part of the
// parse result it fills, and the arguments given to it so far.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/error_kind.hpp"
#include "cli/internal/grammar_nodes.hpp"
#include "cli/internal/parse_tree.hpp"

namespace cli {

// A fault of the whole line, found once every token has been read.
struct LineFault {
    ErrorKind kind;
    // Empty when the level's help page is shown instead.
    std::string message;
};

class LevelState {
  public:
    LevelState(const Node* node, ParseTree* result) : node(node), result_(result) {}

    // Chooses `sub` in the result and gives the level that matches it.
    LevelState enter(const Node& sub);

    // The positional that the next word fills, or null when none is left.
    const grammar::ArgumentDecl* next_positional();

    // False when the named argument was given before.
    bool give(const grammar::ArgumentDecl& decl);

    void add_value(const grammar::ArgumentDecl& decl, std::string_view value);

    // Checks the level as a whole (its subcommand, excluded options given
    // together, required positionals), then fills in flags and defaults.
    std::optional<LineFault> close();

    const Node* node;

  private:
    std::optional<LineFault> conflict() const;
    std::optional<LineFault> missing_positionals() const;
    bool was_given(const grammar::ArgumentDecl& decl) const;

    ParseTree* result_;
    std::size_t positionals_filled_ = 0;
    // Named arguments in the order they were given.
    std::vector<const grammar::ArgumentDecl*> given_;
};

}  // namespace cli
