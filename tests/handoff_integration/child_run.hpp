// How a case runs the program under test: to its end, under the case's own time
// limit or, where the case sets none, under the harness's safety bound, and always
// interruptible through the case's stop token. A child that cannot be started, that
// outlives the safety bound, or whose output passes the command's output limit fails
// the case (a crash fails it too, once the case has ended; see crash_signal). Every
// run, started or not, is recorded in the case's log for the report; whatever the
// child leaves running in its process group is ended when the case ends.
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

// A run for a case's clean-up (stopping what it started): under the command's own
// time limit only, not interruptible, and judged by nobody here; it is recorded in
// the current case's log all the same, so that a crash of it fails the case.
void run_for_clean_up(const process::Command& command) noexcept;

}  // namespace handoff_integration
