/*
 * Tracks what one command level has received and writes it into that level's part of the parse
 * tree. While tokens are read, named arguments are recorded by give, and values are stored under
 * the argument's id. Once the line is read, close checks the level and only then fills in flags
 * and defaults, so it has to come last. Levels borrow their parse trees and do not own them.
 */
#include "cli/internal/level_state.hpp"

#include <algorithm>
#include <memory>

#include "cli/internal/argument_names.hpp"
#include "cli/internal/error_messages.hpp"

namespace cli {

namespace {

using grammar::Absence;
using grammar::ArgumentDecl;
using grammar::Form;
using grammar::ValueType;

bool exclude_each_other(const ArgumentDecl& a, const ArgumentDecl& b) {
    return (!a.excludes.empty() && a.excludes == b.id) ||
           (!b.excludes.empty() && b.excludes == a.id);
}

}  // namespace

LevelState LevelState::enter(const Node& sub) {
    // The nested tree has its own heap allocation, owned by the parent's result, so the new
    // level's pointer stays valid when LevelState objects move.
    result_->subcommand = ChosenSubcommand{std::string(sub.name), std::make_unique<ParseTree>()};
    return LevelState(&sub, result_->subcommand->result.get());
}

const ArgumentDecl* LevelState::next_positional() {
    std::size_t seen = 0;
    for (const ArgumentDecl& decl : node->arguments) {
        // The counter advances only on positionals, so with one already filled, the first is
        // passed over and the second returned.
        if (decl.form == Form::positional && seen++ == positionals_filled_) {
            ++positionals_filled_;
            return &decl;
        }
    }
    return nullptr;
}

bool LevelState::give(const ArgumentDecl& decl) {
    if (was_given(decl)) {
        return false;
    }
    given_.push_back(&decl);
    return true;
}

void LevelState::add_value(const ArgumentDecl& decl, std::string_view value) {
    result_->values[std::string(decl.id)].emplace_back(value);
}

bool LevelState::was_given(const ArgumentDecl& decl) const {
    // Compares addresses, not ids, so callers must pass the node's own declaration and not a copy.
    return std::find(given_.begin(), given_.end(), &decl) != given_.end();
}

std::optional<LineFault> LevelState::conflict() const {
    for (std::size_t first = 0; first < given_.size(); ++first) {
        // Visits each pair once, and the message names the two in the order they were typed.
        for (std::size_t second = first + 1; second < given_.size(); ++second) {
            if (exclude_each_other(*given_[first], *given_[second])) {
                return LineFault{ErrorKind::argument_conflict,
                                 error_message::excludes(long_form(given_[first]->id),
                                                         long_form(given_[second]->id))};
            }
        }
    }
    return std::nullopt;
}

std::optional<LineFault> LevelState::missing_positionals() const {
    std::vector<std::string> missing;
    for (const ArgumentDecl& decl : node->arguments) {
        if (decl.form == Form::positional && decl.absence == Absence::required &&
            !result_->values.contains(decl.id)) {
            missing.push_back(value_name(decl.id));
        }
    }
    if (missing.empty()) {
        return std::nullopt;
    }
    return LineFault{ErrorKind::missing_required_argument,
                     error_message::missing_required(missing)};
}

std::optional<LineFault> LevelState::close() {
    if (!node->subcommands.empty() && !result_->subcommand) {
        // Comes first, so a level lacking its subcommand shows its help page even if other faults
        // exist.
        return LineFault{ErrorKind::display_help_on_missing_argument_or_subcommand, {}};
    }
    if (auto fault = conflict()) {
        return fault;
    }
    if (auto fault = missing_positionals()) {
        return fault;
    }
    for (const ArgumentDecl& decl : node->arguments) {
        if (decl.type == ValueType::flag) {
            // A flag has no stored value until here; give only noted its presence.
            result_->values[std::string(decl.id)] = {was_given(decl) ? "true" : "false"};
        } else if (decl.absence == Absence::defaulted && !result_->values.contains(decl.id)) {
            result_->values[std::string(decl.id)] = {std::string(decl.default_value)};
        }
    }
    return std::nullopt;
}

}  // namespace cli
