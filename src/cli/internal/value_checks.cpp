/*
 * Checks raw words against the type their argument declares and words the reason when one does not
 * fit. Integer checks go through the same reader that produces the number, so the check and the
 * reading cannot disagree on what is valid. Types without a rule of their own pass unchanged.
 */
#include "cli/internal/value_checks.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

#include "cli/internal/error_messages.hpp"
#include "text/utf8.hpp"

namespace cli {

namespace {

bool all_digits(std::string_view word) {
    // `all_of` is true for an empty range, so emptiness needs its own test.
    return !word.empty() &&
           std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<std::uint64_t> read_decimal(std::string_view word, std::uint64_t max) {
    if (!all_digits(word)) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // Overflow of 64 bits shows up in `error`; a narrower limit is enforced by comparing with
    // `max`.
    if (error != std::errc{} || end != word.data() + word.size() || value > max) {
        return std::nullopt;
    }
    return value;
}

std::string decimal_problem(std::string_view word, std::uint64_t max) {
    if (word.empty()) {
        return "cannot parse integer from empty string";
    }
    if (!all_digits(word)) {
        return "invalid digit found in string";
    }
    // The word is known to be non-empty digits here, so size is the only reason left: with the u32
    // limit, 4294967295 passes and 4294967296 gets this message.
    if (!read_decimal(word, max)) {
        return "number too large to fit in target type (max " + std::to_string(max) + ")";
    }
    return {};
}

std::optional<ValueFault> check_value(const grammar::ArgumentDecl& decl, std::string_view text) {
    std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    switch (decl.type) {
        case grammar::ValueType::text:
        case grammar::ValueType::text_list:
            if (!text::is_valid_utf8(text)) {
                return ValueFault{ErrorKind::invalid_utf8, std::string(invalid_utf8_message)};
            }
            return std::nullopt;
        case grammar::ValueType::u32:
            max = std::numeric_limits<std::uint32_t>::max();
            // Only the limit differs between the widths; u64 keeps the initial maximum.
            [[fallthrough]];
        case grammar::ValueType::u64:
            if (const std::string problem = decimal_problem(text, max); !problem.empty()) {
                return ValueFault{ErrorKind::invalid_value,
                                  error_message::invalid_value(decl, text, problem)};
            }
            return std::nullopt;
        case grammar::ValueType::path:
        case grammar::ValueType::flag:
        case grammar::ValueType::subcommands:
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace cli
