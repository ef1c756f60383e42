/*
 * Builds the CLI11 application from the grammar tables. make_definition() sets up the top level,
 * then add_subcommands() turns each command into a subcommand and each field into an argument,
 * recursing where a field holds further commands. Value options get empty callbacks, so parsed
 * words are not stored in variables here but stay with CLI11. Validators are attached by value
 * type.
 */
#include "cli/definition.hpp"

#include <cstdint>
#include <limits>

// The whole of CLI11: a definition needs its configuration-file support compiled in.
#include <CLI/CLI.hpp>

#include "cli/grammar.hpp"
#include "cli/help_formatter.hpp"
#include "cli/value_checks.hpp"
#include "text/utf8.hpp"

namespace cli {

namespace {

using grammar::ArgumentDecl;
using grammar::Form;
using grammar::ValueType;

std::string upper_case(std::string_view id) {
    std::string out(id);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

// The id message_file becomes --message-file. Exclusions use the same spelling to find their
// target.
std::string long_form(std::string_view id) {
    std::string out = "--";
    for (char c : id) {
        out += c == '_' ? '-' : c;
    }
    return out;
}

CLI::Validator utf8_check() {
    return CLI::Validator(
        [](std::string& word) {
            // Throwing a type of its own keeps this failure apart from the validation error that
            // CLI11 raises for a returned message. An empty return means the word is accepted.
            if (!text::is_valid_utf8(word)) {
                throw InvalidUtf8Error(std::string(invalid_utf8_message));
            }
            return std::string{};
        },
        "");
}

CLI::Validator decimal_check(std::uint64_t max) {
    return CLI::Validator(
        [max](std::string& word) {
            // An empty problem means the word is fine and is returned as CLI11's sign of success.
            const std::string problem = decimal_problem(word, max);
            return problem.empty() ? problem : "invalid value '" + word + "' (" + problem + ")";
        },
        "");
}

void add_value_check(CLI::Option& option, ValueType type) {
    switch (type) {
        case ValueType::text:
        case ValueType::text_list:
            option.check(utf8_check());
            break;
        case ValueType::u64:
            option.check(decimal_check(std::numeric_limits<std::uint64_t>::max()));
            break;
        case ValueType::u32:
            option.check(decimal_check(std::numeric_limits<std::uint32_t>::max()));
            break;
        case ValueType::flag:
        // A path gets no check here, not even for UTF-8.
        case ValueType::path:
        case ValueType::subcommands:
            break;
    }
}

// The words of a trailing list are collected by the subcommand itself (every
// token from the first word on stays unparsed); the option only shows the list
// in help and never takes a value.
void add_trailing_list(CLI::App& app, const ArgumentDecl& decl) {
    app.add_option(option_name(decl), CLI::callback_t{}, std::string(decl.help))
        ->type_name("")
        ->expected(0, CLI::detail::expected_max_vector_size);
    // Makes parsing stop at the first word that is not recognised, so that a later -h in the list
    // is not taken as the help flag.
    app.prefix_command();
}

void add_positional(CLI::App& app, const ArgumentDecl& decl) {
    CLI::Option* option =
        app.add_option(option_name(decl), CLI::callback_t{}, std::string(decl.help));
    option->type_name("");
    option->required(decl.absence == grammar::Absence::required);
    if (decl.absence == grammar::Absence::defaulted) {
        // Records the default's text but adds no result, so an omitted argument still counts as
        // not given.
        option->default_str(std::string(decl.default_value));
    }
    add_value_check(*option, decl.type);
}

void add_flag(CLI::App& app, const ArgumentDecl& decl) {
    const std::string help(decl.help);
    // Disabling the override makes CLI11 refuse a value on a flag, as in --name=false.
    app.add_flag(option_name(decl), help)->disable_flag_override();
}

void add_named_value(CLI::App& app, const ArgumentDecl& decl) {
    std::string names = option_name(decl);
    if (decl.short_name != '\0') {
        // CLI11 takes the names as one comma-separated string: short name f with id message_file
        // gives "-f,--message-file".
        names = std::string{'-', decl.short_name, ','} + names;
    }
    CLI::Option* option = app.add_option(names, CLI::callback_t{}, std::string(decl.help));
    option->type_name(upper_case(decl.id));
    if (decl.absence == grammar::Absence::defaulted) {
        option->default_str(std::string(decl.default_value));
    }
    add_value_check(*option, decl.type);
}

void add_argument(CLI::App& app, const ArgumentDecl& decl) {
    // The list is tested before the form, otherwise a positional list would be added as a
    // single-valued positional.
    if (decl.type == ValueType::text_list) {
        add_trailing_list(app, decl);
    } else if (decl.form == Form::positional) {
        add_positional(app, decl);
    } else if (decl.type == ValueType::flag) {
        add_flag(app, decl);
    } else {
        add_named_value(app, decl);
    }
}

void add_exclusion(CLI::App& app, const ArgumentDecl& decl) {
    if (!decl.excludes.empty()) {
        // get_option() throws for an unknown name, so both options must exist by now. CLI11
        // records an exclusion on both sides, so declaring it on one is enough.
        app.get_option(option_name(decl))->excludes(app.get_option(long_form(decl.excludes)));
    }
}

void add_help_subcommand(CLI::App& parent) {
    CLI::App* help = parent.add_subcommand(std::string(help_subcommand_name),
                                           std::string(grammar::help_subcommand_about));
    // Accepts any number of words, including none, and checks none of them here.
    help->add_option("SUBCOMMAND", CLI::callback_t{}, "")
        ->type_name("")
        ->expected(0, CLI::detail::expected_max_vector_size)
        ->allow_extra_args();
}

// Declared ahead because the calls form a cycle: add_subcommands, add_subcommand, add_field and
// back.
template <class Table>
void add_subcommands(CLI::App& parent, const Table& table);

template <class Field>
void add_field(CLI::App& app, const Field& field) {
    using Member = typename Field::member_type;
    if constexpr (grammar::MemberTraits<Member>::type == ValueType::subcommands) {
        // A command with nested commands needs exactly one of them, whereas the top level also
        // accepts none.
        app.require_subcommand(1, 1);
        add_subcommands(app, grammar::GrammarOf<Member>::table);
    } else {
        add_argument(app, field.decl);
    }
}

template <class Cmd>
void add_subcommand(CLI::App& parent, const Cmd& cmd) {
    CLI::App* sub = parent.add_subcommand(std::string(cmd.name), std::string(cmd.about));
    if (cmd.hidden) {
        // CLI11 leaves a subcommand with an empty group out of the help, yet still parses it.
        sub->group("");
    }
    if (!cmd.alias.empty()) {
        sub->alias(std::string(cmd.alias));
    }
    grammar::for_each_field(cmd, [&](const auto& field) { add_field(*sub, field); });
    // A second pass, because an exclusion may name an option that is declared later in the same
    // command.
    grammar::for_each_field(cmd, [&](const auto& field) { add_exclusion(*sub, field.decl); });
}

template <class Table>
void add_subcommands(CLI::App& parent, const Table& table) {
    grammar::for_each_command(table, [&](const auto& cmd) { add_subcommand(parent, cmd); });
    add_help_subcommand(parent);
}

}  // namespace

// Arguments are registered and looked up again under this name, so both must use the same form.
std::string option_name(const ArgumentDecl& decl) {
    return decl.form == Form::named ? long_form(decl.id) : upper_case(decl.id);
}

std::unique_ptr<CLI::App> make_definition() {
    auto app = std::make_unique<CLI::App>(std::string(grammar::program_about),
                                          std::string(grammar::program_name));
    // CLI11 subcommands copy the formatter, the help flag and the subcommand maximum from their
    // parent when created, so these are set before add_subcommands().
    app->formatter(std::make_shared<HelpFormatter>());
    app->set_help_flag("-h,--help", std::string(grammar::help_flag_help));
    app->set_version_flag("-V,--version", std::string(grammar::program_version),
                          std::string(grammar::version_flag_help));
    // At most one subcommand per level: once one is chosen, later words are
    // its arguments even when they spell another subcommand's name.
    app->require_subcommand(0, 1);
    add_subcommands(*app, grammar::top_level_commands);
    return app;
}

}  // namespace cli
