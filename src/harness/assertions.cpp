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

std::string comparison_message(std::string_view op, std::string_view left, std::string_view right,
                               std::string_view message) {
    std::string text = "assertion `left ";
    text += op;
    text += " right` failed";
    if (!message.empty()) {
        text += ": ";
        text += message;
    }
    text += "\n  left: ";
    text += left;
    text += "\n right: ";
    text += right;
    return text;
}

}  // namespace harness
