/*
 * Reads unsigned decimal words under a caller-supplied limit and explains rejections, using the
 * reader itself for the range check.
 */
#include "cli/value_checks.hpp"

#include <algorithm>
#include <charconv>

namespace cli {

namespace {

bool all_digits(std::string_view word) {
    return !word.empty() &&
           std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// Leading zeros are accepted, so `007` reads as 7; signs and spaces are not.
std::optional<std::uint64_t> read_decimal(std::string_view word, std::uint64_t max) {
    if (!all_digits(word)) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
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
    // Reached only by non-empty digit strings, so failure means too large: 256 with a `max` of
    // 255.
    if (!read_decimal(word, max)) {
        return "number too large to fit in target type (max " + std::to_string(max) + ")";
    }
    return {};
}

}  // namespace cli
