// How the platform layer and those built on it (posix, tempdir, process) report a
// failure: a value that holds either the result or a SystemError, which keeps the
// system's error code together with what was being done and to which file or
// program, so that any caller can word the failure without knowing where it arose.
// Reading the value of a failed result (or the error of a successful one) is a
// programming error and throws, as an assertion failure does.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <variant>

namespace platform {

struct SystemError {
    std::error_code code;
    // What was being attempted, as it reads after "cannot": "start", "remove".
    std::string operation;
    // The file or program it concerned; empty when there is none to name.
    std::filesystem::path object;

    // "cannot OPERATION OBJECT: REASON (os error N)"; the reason alone when no
    // operation is named, and without the number for a code of no system category.
    std::string message() const;
};

// The error of the system call that just failed (errno), with what it was doing.
SystemError failed(std::string operation, std::filesystem::path object = {});

template <typename T>
class [[nodiscard]] SystemResult {
public:
    template <typename U = T>
        requires std::is_constructible_v<T, U&&> &&
                 (!std::is_same_v<std::remove_cvref_t<U>, SystemError>) &&
                 (!std::is_same_v<std::remove_cvref_t<U>, SystemResult>)
    SystemResult(U&& value) : outcome_(std::in_place_index<0>, std::forward<U>(value)) {}
    SystemResult(SystemError error) : outcome_(std::in_place_index<1>, std::move(error)) {}

    bool has_value() const { return outcome_.index() == 0; }
    explicit operator bool() const { return has_value(); }

    T& value() & { return std::get<0>(outcome_); }
    const T& value() const& { return std::get<0>(outcome_); }
    T&& value() && { return std::get<0>(std::move(outcome_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const SystemError& error() const { return std::get<1>(outcome_); }

private:
    std::variant<T, SystemError> outcome_;
};

// The result of an operation that gives nothing back when it succeeds.
template <>
class [[nodiscard]] SystemResult<void> {
public:
    SystemResult() = default;
    SystemResult(SystemError error) : error_(std::move(error)) {}

    bool has_value() const { return !error_; }
    explicit operator bool() const { return has_value(); }

    const SystemError& error() const { return error_.value(); }

private:
    std::optional<SystemError> error_;
};

}  // namespace platform
