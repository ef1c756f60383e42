// Failures travel as values, in one shape for the whole program. An Error is a
// human-readable message and, when a system call caused it, that call's error; a
// Result<T> holds either a value or an Error; a Status is
// the result of a step that gives no value. Both test true on success. Reading the
// side that is not there is a programming error and throws (std::bad_variant_access
// or std::bad_optional_access), like any failed assertion.
#pragma once

#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

namespace rook {

struct Error {
    explicit Error(std::string text, std::error_code cause = {})
        : message(std::move(text)), code(cause) {}

    std::string message;
    std::error_code code;  // empty when no system call caused the failure
};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    explicit operator bool() const { return state_.index() == 0; }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }

    const Error& error() const { return std::get<1>(state_); }

private:
    std::variant<T, Error> state_;
};

class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Error error) : error_(std::move(error)) {}

    explicit operator bool() const { return !error_; }

    const Error& error() const { return error_.value(); }

private:
    std::optional<Error> error_;
};

}  // namespace rook
