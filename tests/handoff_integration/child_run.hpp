// How a case runs the program under test: to its end, under the case's own time
// limit or, where the case sets none, under the harness's safety bound, and always
// interruptible through the case's stop token. A child that cannot be started, or
// that outlives the safety bound, fails the case. Every run, started or not, is
// recorded in the case's log for the report; whatever the child leaves running in
// its process group is ended when the case ends.
#pragma once

#include <source_location>
#include <string_view>

#include "harness/case_context.hpp"
#include "process/process.hpp"

namespace handoff_integration {

// `failure_message` opens the failure when the child cannot be started:
// "<failure_message>: <description>". Failures are reported at `where`, the
// case's own line.
process::RunResult run_child(const process::Command& command, std::string_view failure_message,
                             std::source_location where = std::source_location::current());
process::RunResult run_child(const process::Command& command, std::string_view failure_message,
                             const harness::CaseContext& context,
                             std::source_location where = std::source_location::current());

}  // namespace handoff_integration
