/*
 * Captures errno as a SystemError and words such errors as one line of text for whoever reports
 * them.
 */
#include "platform/system_result.hpp"

#include <cerrno>

namespace platform {

std::string SystemError::message() const {
    std::string reason = code.message();
    // Codes made from std::errc are generic, those from errno system; both carry a number worth
    // showing.
    if (code.category() == std::system_category() || code.category() == std::generic_category()) {
        reason += " (os error " + std::to_string(code.value()) + ")";
    }
    if (operation.empty()) {
        return reason;
    }
    std::string text = "cannot " + operation;
    if (!object.empty()) {
        text += " " + object.string();
    }
    return text + ": " + reason;
}

SystemError failed(std::string operation, std::filesystem::path object) {
    // Braced initialisers run left to right, so errno is read before the moves.
    return {std::error_code(errno, std::system_category()), std::move(operation),
            std::move(object)};
}

}  // namespace platform
