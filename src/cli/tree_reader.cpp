/*
 * Converts a matched CLI11 app into a parse tree by walking the static grammar alongside it.
 * Reading a level finds the chosen subcommand and reads its fields; a field that holds subcommands
 * leads back to reading a level, one app deeper, until no subcommand is chosen.
 */
#include "cli/tree_reader.hpp"

#include <memory>
#include <type_traits>

#include "cli/definition.hpp"
#include "cli/grammar.hpp"

namespace cli {

namespace {

using grammar::Absence;
using grammar::ArgumentDecl;
using grammar::ValueType;

using Values = decltype(ParseTree::values);

void read_values(const CLI::App& app, const ArgumentDecl& decl, Values& values) {
    const std::string id(decl.id);
    if (decl.type == ValueType::text_list) {
        values[id] = trailing_words(app);
        return;
    }
    const CLI::Option* option = app.get_option(option_name(decl));
    if (decl.type == ValueType::flag) {
        values[id] = {option->count() > 0 ? "true" : "false"};
    } else if (!option->results().empty()) {
        // An option neither given nor defaulted gets no entry, so absence shows as a missing key.
        values[id] = option->results();
    } else if (decl.absence == Absence::defaulted) {
        values[id] = {std::string(decl.default_value)};
    }
}

// Declared ahead because the two templates call each other.
template <class Table>
ParseTree read_level(const CLI::App& app, const Table& table);

template <class Cmd>
ParseTree read_command(const CLI::App& app, const Cmd& cmd) {
    ParseTree node;
    grammar::for_each_field(cmd, [&](const auto& field) {
        using Member = typename std::remove_cvref_t<decltype(field)>::member_type;
        // Must be decided at compile time: only a subcommand member has a grammar table to look
        // up.
        if constexpr (grammar::MemberTraits<Member>::type == ValueType::subcommands) {
            node.subcommand = read_level(app, grammar::GrammarOf<Member>::table).subcommand;
        } else {
            read_values(app, field.decl, node.values);
        }
    });
    return node;
}

template <class Table>
ParseTree read_level(const CLI::App& app, const Table& table) {
    ParseTree level;
    const auto chosen = app.get_subcommands();
    if (chosen.empty()) {
        return level;
    }
    const CLI::App& sub = *chosen.front();
    auto nested = std::make_unique<ParseTree>();
    // The name is known only at run time, so the table supplies the matching command type to the
    // callback, which fills `nested`.
    grammar::with_command_named(table, sub.get_name(),
                                [&](const auto& cmd) { *nested = read_command(sub, cmd); });
    level.subcommand = ChosenSubcommand{sub.get_name(), std::move(nested)};
    return level;
}

}  // namespace

std::vector<std::string> trailing_words(const CLI::App& app) {
    auto words = app.remaining();
    // Only a leading marker is dropped; later ones are words: `-- a -- b` yields `a`, `--`, `b`.
    if (!words.empty() && words.front() == "--") {
        words.erase(words.begin());
    }
    return words;
}

ParseTree read_parse_tree(const CLI::App& root) {
    return read_level(root, grammar::top_level_commands);
}

}  // namespace cli
