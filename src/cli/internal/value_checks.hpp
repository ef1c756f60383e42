// Reading command-line words as typed values. Integers are plain decimal
// digits that fit their width; text must be valid UTF-8; a path is taken as
// typed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/internal/descriptors.hpp"
#include "cli/error_kind.hpp"

namespace cli {

std::optional<std::uint64_t> read_decimal(std::string_view word, std::uint64_t max);

// Empty when `word` is a decimal integer no larger than `max`, otherwise the
// reason it is not.
std::string decimal_problem(std::string_view word, std::uint64_t max);

struct ValueFault {
    ErrorKind kind;
    std::string message;
};

// Why `text` cannot be a value of `decl`, or nothing when it can.
std::optional<ValueFault> check_value(const grammar::ArgumentDecl& decl, std::string_view text);

inline constexpr std::string_view invalid_utf8_message = "invalid UTF-8 was detected";

}  // namespace cli
