#include "handoff_integration/child_run.hpp"

#include <string>
#include <variant>

#include "harness/assertions.hpp"

namespace handoff_integration {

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
    auto outcome = process::run(bounded, context.stop);
    if (const auto* error = std::get_if<process::SpawnError>(&outcome)) {
        harness::fail_with_error(failure_message, error->description, where);
    }
    auto& result = std::get<process::RunResult>(outcome);
    if (under_safety_bound && result.timed_out) {
        harness::fail("the program under test did not finish within " +
                          std::to_string(context.run_timeout.count()) +
                          " seconds (the --run-timeout bound); stderr='" + result.standard_error +
                          "' stdout='" + result.standard_output + "'",
                      where);
    }
    return std::move(result);
}

}  // namespace handoff_integration
