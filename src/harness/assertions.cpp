/*
 * Builds failure messages and throws them as one exception type. Every check here ends in `fail`,
 * handing on the `where` it received so that the reported position is the caller's rather than a
 * line in these helpers.
 */
#include "harness/assertions.hpp"

namespace harness {

void fail(std::string message, std::source_location where) {
    throw AssertionFailure(std::move(message), where);
}

void fail_with_error(std::string_view message, std::string_view error, std::source_location where) {
    std::string text(message);
    text += ": ";
    text += error;
    fail(std::move(text), where);
}

void assert_contains(std::string_view text, std::string_view part, std::string_view message,
                     std::source_location where) {
    // An empty `part` is found in any text, so this check then passes and its negated counterpart
    // fails.
    if (text.find(part) == std::string_view::npos) {
        fail(std::string(message), where);
    }
}

void assert_not_contains(std::string_view text, std::string_view part, std::string_view message,
                         std::source_location where) {
    if (text.find(part) != std::string_view::npos) {
        fail(std::string(message), where);
    }
}

std::string comparison_message(std::string_view op, std::string_view left, std::string_view right,
                               std::string_view message) {
    std::string text = "assertion `left ";
    text += op;
    text += " right` failed";
    if (!message.empty()) {
        text += ": ";
        text += message;
    }
    // The extra space before `right` lines up the two values.
    text += "\n  left: ";
    text += left;
    text += "\n right: ";
    text += right;
    return text;
}

}  // namespace harness
