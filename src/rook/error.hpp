// Failures travel as values: a human-readable message, or a result that holds either
// a value or such an error.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace rook {

struct Error {
    std::string message;
};

template <typename T>
using Result = std::variant<T, Error>;

template <typename T>
bool failed(const Result<T>& result) {
    return std::holds_alternative<Error>(result);
}

template <typename T>
const Error& error_of(const Result<T>& result) {
    return std::get<Error>(result);
}

}  // namespace rook
