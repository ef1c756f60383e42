/*
 * Turns a HarnessError into what the process shows and returns, and builds one from a platform
 * failure.
 */
#include "harness/harness_error.hpp"

#include <sstream>

#include "harness/harness.hpp"

namespace harness {

HarnessError run_broken(std::string_view lead, const platform::SystemError& error) {
    std::ostringstream text;
    text << lead << " " << error.operation;
    if (!error.object.empty()) {
        text << " " << error.object;
    }
    text << ": " << error.code.message();
    // A string and an error_code select the header's overload, so this does not call itself.
    return run_broken(text.str(), error.code);
}

int exit_status(const HarnessError& error) {
    switch (error.kind) {
        case HarnessError::Kind::usage:
            return exit_usage_error;
        case HarnessError::Kind::run_broken:
            return exit_run_broken;
        case HarnessError::Kind::no_tests:
            return exit_no_tests;
        // Leaves the switch for the 0 below, as would a kind added without a case of its own.
        case HarnessError::Kind::warning:
            break;
    }
    return exit_all_passed;
}

void tell(std::ostream& out, const HarnessError& error, std::string_view program) {
    out << (error.kind == HarnessError::Kind::warning ? "warning: " : "error: ") << error.message
        << "\n";
    // Only a usage error can be mended by reading the options.
    if (error.kind == HarnessError::Kind::usage) {
        out << "Run '" << program << " --help' for the options.\n";
    }
}

}  // namespace harness
