#include "handoff_integration/child_run.hpp"

#include <string>
#include <variant>

#include "harness/assertions.hpp"

namespace handoff_integration {
namespace {

constexpr std::size_t longest_quote = 4 * 1024;

// A stream as a failure message quotes it: whole up to a few KiB, else its start
// and its end around an omission line.
std::string quoted_output(const std::string& stream) {
    if (stream.size() <= longest_quote) {
        return stream;
    }
    constexpr std::size_t half = longest_quote / 2;
    return stream.substr(0, half) + "[... " + std::to_string(stream.size() - 2 * half) +
           " bytes omitted ...]" + stream.substr(stream.size() - half);
}

}  // namespace

process::RunResult run_child(const process::Command& command, std::string_view failure_message,
                             std::source_location where) {
    return run_child(command, failure_message, harness::current_case(), where);
}

process::RunResult run_child(const process::Command& command, std::string_view failure_message,
                             const harness::CaseContext& context, std::source_location where) {
    process::Command bounded = command;
    const bool under_safety_bound = !command.time_limit && context.run_timeout.count() > 0;
    if (under_safety_bound) {
        bounded.time_limit = context.run_timeout;
    }
    auto outcome = process::run(bounded, context.stop, context.groups);
    if (const auto* error = std::get_if<process::SpawnError>(&outcome)) {
        harness::fail_with_error(failure_message, error->description, where);
    }
    auto& result = std::get<process::RunResult>(outcome);
    // What the program left running in its group goes when the case ends, after the
    // case's own clean-up, not before.
    harness::hold_until_case_ends(result.leftover_group);
    if (under_safety_bound && result.timed_out) {
        harness::fail("the program under test did not finish within " +
                          std::to_string(context.run_timeout.count()) +
                          " seconds (the --run-timeout bound); stderr='" +
                          quoted_output(result.standard_error) + "' stdout='" +
                          quoted_output(result.standard_output) + "'",
                      where);
    }
    return std::move(result);
}

}  // namespace handoff_integration
