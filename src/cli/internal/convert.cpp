/*
 * Turns the tree of words a parse leaves behind into the typed command values, guided by the
 * grammar tables. convert_level finds the table entry for the chosen subcommand, build makes its
 * value and read_into fills one field at a time, calling convert_level again for a nested
 * subcommand. Words are moved out of the tree on the way, so a tree can be converted only once.
 * Errors travel back as values, and the first one ends the conversion.
 */
#include "cli/internal/convert.hpp"

#include <filesystem>
#include <limits>
#include <optional>
#include <type_traits>

#include "cli/internal/grammar.hpp"
#include "cli/internal/value_checks.hpp"
#include "text/utf8.hpp"

namespace cli {

namespace {

using grammar::Absence;
using grammar::ValueType;

using Failure = std::optional<ConversionError>;

ConversionError missing_argument(std::string_view id) {
    return {ErrorKind::missing_required_argument,
            "the following required argument was not provided: " + std::string(id)};
}

ConversionError invalid_value(std::string_view id, const std::string& word) {
    return {ErrorKind::invalid_value, "invalid value '" + word + "' for '" + std::string(id) + "'"};
}

// A path keeps the bytes it was typed with. Windows names files in UTF-16, which only
// UTF-8 converts to, so there a word is read as UTF-8, with U+FFFD for what is not.
std::filesystem::path path_from_word(std::string word) {
#ifdef _WIN32
    // Ill-formed bytes are replaced first, and the u8string then makes the path constructor decode
    // UTF-8; a plain std::string would be read in the system's narrow encoding.
    const std::string utf8 = text::lossy_utf8(word);
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
#else
    return std::filesystem::path(std::move(word));
#endif
}

template <class T>
std::variant<T, ConversionError> typed_value(std::string_view id, std::string word) {
    if constexpr (std::is_same_v<T, std::string>) {
        return word;
    } else if constexpr (std::is_same_v<T, std::filesystem::path>) {
        return path_from_word(std::move(word));
    } else if constexpr (std::is_same_v<T, bool>) {
        // Only these two spellings count; "TRUE" and "1" are invalid values.
        if (word == "true" || word == "false") {
            return word == "true";
        }
        return invalid_value(id, word);
    } else {
        // Stops the build when a command gains a field of a type not handled here, such as a
        // signed number.
        static_assert(std::is_unsigned_v<T>);
        // The limit is the maximum of `T` itself, and the narrowing cast below relies on
        // read_decimal keeping to it.
        if (const auto number = read_decimal(word, std::numeric_limits<T>::max())) {
            return static_cast<T>(*number);
        }
        return invalid_value(id, word);
    }
}

// The first value stored under `id`, taken out of the result.
std::optional<std::string> take_single(ParseTree& result, std::string_view id) {
    const auto found = result.values.find(id);
    // An entry without values counts as absent, just like no entry.
    if (found == result.values.end() || found->second.empty()) {
        return std::nullopt;
    }
    // Moved out before the erase destroys it. Erasing drops the whole entry, so of {"a", "b"} only
    // "a" survives.
    std::string value = std::move(found->second.front());
    result.values.erase(found);
    return value;
}

std::vector<std::string> take_all(ParseTree& result, std::string_view id) {
    const auto found = result.values.find(id);
    if (found == result.values.end()) {
        return {};
    }
    std::vector<std::string> values = std::move(found->second);
    result.values.erase(found);
    return values;
}

// Declared ahead because read_into and convert_level call each other for nested subcommands.
template <class Variant>
std::variant<Variant, ConversionError> convert_level(ParseTree&& result);

template <class Member>
Failure read_into(Member& target, ParseTree& result, const grammar::ArgumentDecl& decl) {
    using Traits = grammar::MemberTraits<Member>;
    // Which branch applies depends on the member's type alone. A nested field has no words of its
    // own under `decl.id`: it is made from the tree's chosen subcommand, so the whole tree is
    // handed on.
    if constexpr (Traits::absence == Absence::nested) {
        auto converted = convert_level<Member>(std::move(result));
        if (auto* error = std::get_if<ConversionError>(&converted)) {
            return std::move(*error);
        }
        target = std::get<Member>(std::move(converted));
    } else if constexpr (Traits::absence == Absence::empty_list) {
        target = take_all(result, decl.id);
    } else if constexpr (Traits::absence == Absence::optional) {
        auto word = take_single(result, decl.id);
        if (!word) {
            // Absence is a success here, and `target` keeps its empty state.
            return std::nullopt;
        }
        auto converted = typed_value<typename Member::value_type>(decl.id, std::move(*word));
        if (auto* error = std::get_if<ConversionError>(&converted)) {
            return std::move(*error);
        }
        target = std::get<typename Member::value_type>(std::move(converted));
    } else {
        auto word = take_single(result, decl.id);
        // No default is applied at this point: an argument that has one must already have its word
        // in the tree, or it is reported as missing.
        if (!word) {
            return missing_argument(decl.id);
        }
        auto converted = typed_value<Member>(decl.id, std::move(*word));
        if (auto* error = std::get_if<ConversionError>(&converted)) {
            return std::move(*error);
        }
        target = std::get<Member>(std::move(converted));
    }
    return std::nullopt;
}

template <class Variant, class Cmd>
std::variant<Variant, ConversionError> build(const Cmd& cmd, ParseTree& result) {
    typename Cmd::value_type value{};
    Failure failure;
    grammar::for_each_field(cmd, [&](const auto& field) {
        // for_each_field goes on to the remaining fields, so this test skips them after a failure.
        // With two bad arguments the one declared first is reported.
        if (!failure) {
            failure = read_into(value.*field.member, result, field.decl);
        }
    });
    if (failure) {
        return std::move(*failure);
    }
    return Variant{std::in_place_type<typename Cmd::value_type>, std::move(value)};
}

bool holds_undeclared_words(const ParseTree& result) {
    // Words that match no declared argument are stored under the empty id.
    const auto found = result.values.find(std::string_view{});
    return found != result.values.end() && !found->second.empty();
}

template <class Variant>
std::variant<Variant, ConversionError> convert_level(ParseTree&& result) {
    if (!result.subcommand) {
        return ConversionError{ErrorKind::missing_subcommand,
                               "a subcommand is required but one was not provided"};
    }
    ChosenSubcommand chosen = std::move(*result.subcommand);
    result.subcommand.reset();
    // A subcommand chosen without a result of its own gets an empty tree, so its required
    // arguments are reported as missing and no null pointer is followed.
    ParseTree nested = chosen.result ? std::move(*chosen.result) : ParseTree{};

    std::optional<std::variant<Variant, ConversionError>> converted;
    if (!holds_undeclared_words(nested)) {
        grammar::with_command_named(
            grammar::GrammarOf<Variant>::table, chosen.name,
            [&](const auto& cmd) { converted = build<Variant>(cmd, nested); });
    }
    // Still empty in two cases: the table has no such name, or the subcommand was given undeclared
    // words. Both yield the same error, which names the subcommand and not the stray word.
    if (!converted) {
        return ConversionError{ErrorKind::unrecognized_subcommand,
                               "the subcommand '" + chosen.name + "' wasn't recognized"};
    }
    return std::move(*converted);
}

}  // namespace

bool has_subcommand(std::string_view name) {
    // The callback does nothing; only the answer whether an entry matched is wanted.
    return grammar::with_command_named(grammar::top_level_commands, name, [](const auto&) {});
}

std::variant<Cli, ConversionError> convert_top_level(ParseTree&& result) {
    // An unknown name becomes an empty `Cli` here, whereas convert_commands reports it as
    // unrecognized_subcommand. Only known names get past this test.
    if (!result.subcommand || !has_subcommand(result.subcommand->name)) {
        return Cli{};
    }
    auto converted = convert_commands(std::move(result));
    if (auto* error = std::get_if<ConversionError>(&converted)) {
        return std::move(*error);
    }
    return Cli{std::get<Commands>(std::move(converted))};
}

std::variant<Commands, ConversionError> convert_commands(ParseTree&& result) {
    return convert_level<Commands>(std::move(result));
}

// Gives callers a plain function for this variant, since the template behind it is local to this
// source.
std::variant<LiveCommands, ConversionError> convert_live_commands(ParseTree&& result) {
    return convert_level<LiveCommands>(std::move(result));
}

}  // namespace cli
