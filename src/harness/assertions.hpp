// How a case fails: one exception type carrying the message and the source
// position, and the checks that raise it. Equality failures read
//   assertion `left == right` failed[: message]
//     left: <actual>
//    right: <expected>
// with values in the debug rendering of text::debug; substring checks fail with
// the case's own message alone.
#pragma once

#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>

#include "text/debug_repr.hpp"

namespace harness {

// what() ends at the first NUL byte, as any C string does; message() keeps every
// byte of the message, whatever a child printed into it.
class AssertionFailure : public std::runtime_error {
public:
    AssertionFailure(std::string message, std::source_location where)
        : std::runtime_error(message), message_(std::move(message)), where_(where) {}
    const std::string& message() const { return message_; }
    const std::source_location& where() const { return where_; }

private:
    std::string message_;
    std::source_location where_;
};

[[noreturn]] void fail(std::string message,
                       std::source_location where = std::source_location::current());

// The fixture form: "<message>: <error>".
[[noreturn]] void fail_with_error(std::string_view message, std::string_view error,
                                  std::source_location where = std::source_location::current());

// Substring checks on a whole text, plain and case-sensitive. The failure message
// is the case's own, word for word.
void assert_contains(std::string_view text, std::string_view part, std::string_view message,
                     std::source_location where = std::source_location::current());
void assert_not_contains(std::string_view text, std::string_view part, std::string_view message,
                         std::source_location where = std::source_location::current());

std::string comparison_message(std::string_view op, std::string_view left, std::string_view right,
                               std::string_view message);

template <typename L, typename R>
void assert_eq(const L& left, const R& right, std::string_view message = {},
               std::source_location where = std::source_location::current()) {
    if (!(left == right)) {
        fail(comparison_message("==", text::debug(left), text::debug(right), message), where);
    }
}

template <typename L, typename R>
void assert_ne(const L& left, const R& right, std::string_view message = {},
               std::source_location where = std::source_location::current()) {
    if (left == right) {
        fail(comparison_message("!=", text::debug(left), text::debug(right), message), where);
    }
}

}  // namespace harness
