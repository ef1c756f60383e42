// A poll under the wrapper loop (ROOK_UNDER_WRAPPER=1): with a newer executable
// waiting it defers with exit code 2 and its tag; with none it polls as usual.
#include <filesystem>
#include <string>
#include <string_view>

#include "handoff_integration/case_registry.hpp"
#include "handoff_integration/child_run.hpp"
#include "handoff_integration/file_ops.hpp"
#include "handoff_integration/poll_command.hpp"
#include "handoff_integration/sandbox.hpp"
#include "harness/assertions.hpp"

namespace handoff_integration {

INTEGRATION_CASE(under_wrapper_env_causes_exit_2_and_defer_tag) {
    constexpr std::string_view agent_id = "under-wrap-defer-test";
    // Not const, because the case removes the directory itself at the end and ignores the result.
    // If a check fails earlier, the destructor is left to deal with it.
    tempdir::TempDir install = make_temp_dir();
    stage_binary(install.path());
    // The manifest text is a temporary that make_home sees only as a view. It lives until the end
    // of this statement, by which time the file has been written.
    const tempdir::TempDir home = make_home(manifest_for(install.path()));

    process::Command command = sandbox_env(home.path());
    // The manifest names another copy, which would otherwise make the program hand the whole
    // invocation over at the start. The guard holds that back, so the poll itself meets the
    // waiting executable and must defer.
    command.set_env("ROOK_UNDER_WRAPPER", "1").set_env("BIX_TRAMPOLINE_GUARD", "1");
    const process::RunResult run = run_child(
        poll_listen_once(command, agent_id, "5", PollPerch::psyche), "failed to run rook poll");
    const std::string& err = run.standard_error;

    harness::assert_eq(run.exit_code, 2,
                       "exit code must be 2 for HANDOFF_DEFER; stderr='" + err + "' stdout='" +
                           run.standard_output + "'");
    // The tag carries the agent's own id, here "HANDOFF_DEFER:under-wrap-defer-test", even though
    // the poll runs on the psyche perch.
    const std::string defer = "HANDOFF_DEFER:" + std::string(agent_id);
    harness::assert_contains(err, defer, "stderr must contain '" + defer + "'; got: " + err);
    // The deferral tag cannot trip this check: in it "_DEFER" stands between "HANDOFF" and the
    // colon, so "HANDOFF:" does not occur in it.
    harness::assert_not_contains(err, "HANDOFF:" + std::string(agent_id) + " target=",
                                 "stderr must NOT contain stdio-relay 'HANDOFF:" +
                                     std::string(agent_id) + " target='; got: " + err);
    (void)install.remove();
}

// The counterpart of the case above: the wrapper variable is set again, but the home has no
// manifest and so no executable to defer to. The guard is not needed for the same reason.
INTEGRATION_CASE(under_wrapper_env_without_handoff_polls_normally) {
    const tempdir::TempDir home = make_home();
    process::Command command = sandbox_env(home.path());
    command.set_env("ROOK_UNDER_WRAPPER", "1");
    // With nothing in the inbox, the pulse is what ends the single round, so the short interval of
    // 2 keeps the case quick.
    const process::RunResult run =
        run_child(poll_listen_once(command, "under-wrap-no-handoff-test", "2", PollPerch::psyche),
                  "failed to run rook poll");

    harness::assert_eq(run.exit_code, 0,
                       "without handoff, poll must exit 0 on PULSE_TRIGGER; stderr='" +
                           run.standard_error + "' stdout='" + run.standard_output + "'");
    harness::assert_contains(run.standard_output, "PULSE_TRIGGER",
                             "stdout must contain PULSE_TRIGGER; got: " + run.standard_output);
    // Searches for the tag without an id, so a deferral under any name fails the case.
    harness::assert_not_contains(
        run.standard_error, "HANDOFF_DEFER:",
        "stderr must NOT contain HANDOFF_DEFER when no handoff is pending; got: " +
            run.standard_error);
}

}  // namespace handoff_integration
