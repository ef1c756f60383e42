/*
 * Composes the wording of matcher errors from tokens and argument declarations. The functions only
 * join strings and keep no state; choosing the error kind and adding the usage line happen
 * elsewhere.
 */
#include "cli/internal/error_messages.hpp"

#include "cli/internal/argument_names.hpp"

namespace cli::error_message {

std::string unexpected(std::string_view token) {
    return "The following argument was not expected: " + std::string(token);
}

std::string unrecognized_subcommand(std::string_view name) {
    return "the subcommand '" + std::string(name) + "' wasn't recognized";
}

std::string unrecognized_help_topic(std::string_view word) {
    return "unrecognized subcommand '" + std::string(word) + "'";
}

// Shows the bare id, as in "pulse_psyche", without the leading hyphens.
std::string flag_with_value(const grammar::ArgumentDecl& flag) {
    return std::string(flag.id) + " was given a disallowed flag override";
}

std::string given_twice(std::string_view form) {
    return "the argument '" + std::string(form) + "' cannot be used multiple times";
}

// For "reply_to" this gives "--reply-to: 1 required REPLY_TO missing".
std::string missing_value(const grammar::ArgumentDecl& option) {
    return long_form(option.id) + ": 1 required " + value_name(option.id) + " missing";
}

std::string invalid_value(const grammar::ArgumentDecl& decl, std::string_view value,
                          std::string_view problem) {
    return display_name(decl) + ": invalid value '" + std::string(value) + "' (" +
           std::string(problem) + ")";
}

std::string excludes(std::string_view first, std::string_view second) {
    return std::string(first) + " excludes " + std::string(second);
}

// Needs at least one name to read as a sentence.
std::string missing_required(std::span<const std::string> names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            // The last name is joined with "and", earlier ones with commas: three names give "A, B
            // and C are required".
            out += i + 1 == names.size() ? " and " : ", ";
        }
        out += names[i];
    }
    return out + (names.size() == 1 ? " is required" : " are required");
}

}  // namespace cli::error_message
