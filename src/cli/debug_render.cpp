/*
 * Turns parsed command values into text by walking the grammar's declarations, so field names are
 * not repeated here. render() visits the alternative held, finds its declaration and appends each
 * field through render_value(). A field that holds subcommands goes back to debug(), which is how
 * nested commands are rendered.
 */
#include "cli/debug_render.hpp"

#include <string>
#include <type_traits>
#include <variant>

#include "cli/internal/grammar.hpp"
#include "text/debug_repr.hpp"

namespace cli {

namespace {

template <class Member>
std::string render_value(const Member& value) {
    if constexpr (grammar::MemberTraits<Member>::type == grammar::ValueType::subcommands) {
        return debug(value);
    } else {
        return text::debug(value);
    }
}

template <class Variant>
std::string render(const Variant& command) {
    return std::visit(
        [](const auto& alternative) {
            using T = std::remove_cvref_t<decltype(alternative)>;
            const auto& cmd = grammar::command_of<Variant, T>();
            std::string out(cmd.variant_name);
            // The condition compares the number of fields with zero. The opening brace arrives as
            // the first separator, so without this branch a command with no fields would end in a
            // stray closing brace.
            if constexpr (std::tuple_size_v < decltype(cmd.fields) >> 0) {
                const char* separator = " { ";
                grammar::for_each_field(cmd, [&](const auto& field) {
                    out += separator;
                    out += field.decl.id;
                    out += ": ";
                    out += render_value(alternative.*field.member);
                    separator = ", ";
                });
                out += " }";
            }
            return out;
        },
        command);
}

}  // namespace

std::string debug(const LiveCommands& command) {
    return render(command);
}

std::string debug(const Commands& command) {
    return render(command);
}

std::string debug(const std::optional<Commands>& command) {
    return command ? "Some(" + debug(*command) + ")" : "None";
}

std::string debug(const Cli& cli) {
    return "Cli { command: " + debug(cli.command) + " }";
}

}  // namespace cli
