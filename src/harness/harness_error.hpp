// What the harness tells its user when it cannot do what it was asked: a command
// line it does not accept, a selection with no case in it, or a run that could not
// be carried out or whose report was lost. Functions give it back as a value; the
// caller that owns standard error prints it, once, and ends with its exit status.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include "platform/system_result.hpp"

namespace harness {

struct HarnessError {
    enum class Kind {
        warning,     // said, and the run goes on
        usage,       // exit status 2, with a pointer to --help
        run_broken,  // exit status 3
        no_tests,    // exit status 4
    };
    Kind kind = Kind::run_broken;
    std::string message;  // the text after "error: " (or "warning: ")
    // The system's error when one caused this, for a caller that acts on it; empty
    // otherwise. The message already says it in words.
    std::error_code cause{};

    bool operator==(const HarnessError&) const = default;
};

template <typename T>
using HarnessResult = std::variant<T, HarnessError>;

inline HarnessError usage_error(std::string message) {
    return {HarnessError::Kind::usage, std::move(message)};
}

inline HarnessError run_broken(std::string message, std::error_code cause = {}) {
    return {HarnessError::Kind::run_broken, std::move(message), cause};
}

// A failure of the platform passed up, in the harness's words: "LEAD OPERATION
// "OBJECT": REASON", with the object quoted as a path is when streamed, and its code
// kept as the cause.
HarnessError run_broken(std::string_view lead, const platform::SystemError& error);

// The process's exit status for `error`; 0 for a warning.
int exit_status(const HarnessError& error);

// Writes `error` for the user of `program`: "error: MESSAGE", and for a usage
// error the line that points to --help.
void tell(std::ostream& out, const HarnessError& error, std::string_view program);

}  // namespace harness
