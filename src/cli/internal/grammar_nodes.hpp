// The grammar as plain tables that the matcher and the help pages walk: one
// `Node` per command, made at compile time from the declarations of
// grammar.hpp, so a parse builds nothing to describe the command line. The
// parser's own entries (-h/--help, -V/--version, the `help` subcommand) are
// declared here in the same vocabulary.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "cli/internal/grammar.hpp"

namespace cli {

struct Node {
    std::string_view name;
    std::string_view alias;  // a hidden second name, or empty
    std::string_view about;
    bool hidden = false;
    // Positional and named arguments in declaration order.
    std::span<const grammar::ArgumentDecl> arguments;
    // The level below, in declaration order; empty for a command without subcommands.
    std::span<const Node> subcommands;
};

namespace nodes_detail {

template <class Field>
inline constexpr bool opens_level =
    grammar::MemberTraits<typename Field::member_type>::type == grammar::ValueType::subcommands;

template <class Fields>
struct ArgumentCount;

template <class... Fields>
struct ArgumentCount<std::tuple<Fields...>> {
    static constexpr std::size_t value = ((opens_level<Fields> ? 0 : 1) + ... + 0);
};

template <class Cmd>
constexpr auto arguments_of(const Cmd& cmd) {
    std::array<grammar::ArgumentDecl, ArgumentCount<decltype(cmd.fields)>::value> out{};
    std::size_t at = 0;
    std::apply(
        [&](const auto&... field) {
            ((opens_level<std::remove_cvref_t<decltype(field)>> ? void()
                                                                : void(out[at++] = field.decl)),
             ...);
        },
        cmd.fields);
    return out;
}

template <class Variant>
struct Level;

template <class Field>
constexpr std::span<const Node> level_below() {
    if constexpr (opens_level<Field>) {
        return Level<typename Field::member_type>::nodes;
    } else {
        return {};
    }
}

template <class... Fields>
constexpr std::span<const Node> level_below(std::type_identity<std::tuple<Fields...>> /*fields*/) {
    std::span<const Node> found;
    ((found = level_below<Fields>().empty() ? found : level_below<Fields>()), ...);
    return found;
}

template <class Variant, std::size_t I>
struct CommandNode {
    static constexpr const auto& cmd = std::get<I>(grammar::GrammarOf<Variant>::table);
    static constexpr auto arguments = arguments_of(cmd);
    static constexpr Node node{cmd.name,  cmd.alias,
                               cmd.about, cmd.hidden,
                               arguments, level_below(std::type_identity<decltype(cmd.fields)>{})};
};

template <class Variant>
struct Level {
    static constexpr std::size_t count = std::variant_size_v<Variant>;

    template <std::size_t... I>
    static constexpr std::array<Node, count> make(std::index_sequence<I...> /*indices*/) {
        return {CommandNode<Variant, I>::node...};
    }

    static constexpr std::array<Node, count> nodes = make(std::make_index_sequence<count>{});
};

constexpr grammar::ArgumentDecl subcommand_names() {
    grammar::ArgumentDecl decl;
    decl.id = "subcommand";
    decl.type = grammar::ValueType::text_list;
    decl.absence = grammar::Absence::empty_list;
    return decl;
}

constexpr grammar::ArgumentDecl builtin_flag(std::string_view id, char short_name,
                                             std::string_view help) {
    grammar::ArgumentDecl decl;
    decl.id = id;
    decl.form = grammar::Form::named;
    decl.type = grammar::ValueType::flag;
    decl.absence = grammar::Absence::defaulted;
    decl.default_value = "false";
    decl.help = help;
    decl.short_name = short_name;
    return decl;
}

inline constexpr std::array<grammar::ArgumentDecl, 1> help_arguments = {subcommand_names()};

}  // namespace nodes_detail

inline constexpr Node root_node{grammar::program_name,
                                {},
                                grammar::program_about,
                                false,
                                {},
                                nodes_detail::Level<Commands>::nodes};

// The `help` subcommand of every command that has subcommands: its words name
// the subcommand whose help page to show.
inline constexpr Node help_node{
    "help", {}, grammar::help_subcommand_about, false, nodes_detail::help_arguments, {}};

inline constexpr grammar::ArgumentDecl help_flag =
    nodes_detail::builtin_flag("help", 'h', grammar::help_flag_help);

// Only the top level has it.
inline constexpr grammar::ArgumentDecl version_flag =
    nodes_detail::builtin_flag("version", 'V', grammar::version_flag_help);

}  // namespace cli
