// The program under test as a handoff child (ROOK_HANDOFF_CHILD=1): it keeps the
// inbox it polls, passes the duplicate guard, and defers with exit code 42 instead
// of relaying when a newer executable is waiting.
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "handoff_integration/case_registry.hpp"
#include "handoff_integration/child_run.hpp"
#include "handoff_integration/file_ops.hpp"
#include "handoff_integration/perch.hpp"
#include "handoff_integration/poll_command.hpp"
#include "handoff_integration/sandbox.hpp"
#include "harness/assertions.hpp"

namespace handoff_integration {
namespace {

namespace fs = std::filesystem;

}  // namespace

// Runs the same poll twice, with the same agent id and perch set-up; the environment variable is
// the only intended difference. The control run shows that this set-up does trigger the guard.
// Without it, a missing DUPLICATE in the second run would prove nothing.
INTEGRATION_CASE(handoff_child_env_bypasses_duplicate_guard) {
    constexpr std::string_view agent_id = "dup-bypass-test";

    const tempdir::TempDir control_home = make_home();
    make_perch(control_home.path(), agent_id);
    process::Command control_command = sandbox_env(control_home.path());
    const process::RunResult control = run_child(poll_listen_once(control_command, agent_id, "2"),
                                                 "failed to run control rook poll");
    harness::assert_contains(
        control.standard_error, "DUPLICATE:",
        "control run must emit DUPLICATE (validates guard works); got: " + control.standard_error);
    harness::assert_eq(control.exit_code, 1, "control run must exit 1 on DUPLICATE");

    // A fresh home keeps whatever the control run left behind from influencing the second run.
    const tempdir::TempDir fix_home = make_home();
    make_perch(fix_home.path(), agent_id);
    process::Command fix_command = sandbox_env(fix_home.path());
    fix_command.set_env("ROOK_HANDOFF_CHILD", "1");
    const process::RunResult fix =
        run_child(poll_listen_once(fix_command, agent_id, "2"), "failed to run fix rook poll");
    harness::assert_not_contains(
        fix.standard_error, "DUPLICATE:",
        "with ROOK_HANDOFF_CHILD=1, DUPLICATE must NOT appear; got: " + fix.standard_error);
    // Only the guard's exit code 1 is ruled out. How the poll ends otherwise is not this case's
    // concern, so other codes pass.
    harness::assert_ne(fix.exit_code, 1,
                       "with bypass, exit must not be 1 (DUPLICATE); got code=" +
                           std::to_string(fix.exit_code) + " stderr=" + fix.standard_error);
}

// Plants two messages before the child starts and checks that both files are still there
// afterwards. Their content is not compared, only their presence.
INTEGRATION_CASE(handoff_child_does_not_wipe_inbox) {
    constexpr std::string_view agent_id = "inbox-preserve-test";
    const tempdir::TempDir home = make_home();
    const fs::path perch = make_perch(home.path(), agent_id);
    write_file(perch / "inbox" / "foo.msg", "hello from foo");
    write_file(perch / "inbox" / "bar.msg", "hello from bar");

    process::Command command = sandbox_env(home.path());
    command.set_env("ROOK_HANDOFF_CHILD", "1");
    const process::RunResult run =
        run_child(poll_listen_once(command, agent_id, "2"), "failed to run rook poll");

    // Checked before the files, because a child turned away by the duplicate guard would leave the
    // inbox untouched and the checks below would pass without having tested anything.
    harness::assert_ne(
        run.exit_code, 1,
        "exit code must not be 1 — bypass may have failed; stderr: " + run.standard_error);
    if (!path_exists(perch / "inbox" / "foo.msg")) {
        harness::fail("inbox/foo.msg must survive handoff child spawn (no --setup in argv)");
    }
    if (!path_exists(perch / "inbox" / "bar.msg")) {
        harness::fail("inbox/bar.msg must survive handoff child spawn (no --setup in argv)");
    }
}

// Stages a binary in a separate install directory and points the home's manifest at it, so the
// child has something to hand over to. Three things must then hold together: exit code 42, a
// bubble line for this agent on standard error, and no relay line.
INTEGRATION_CASE(handoff_child_defers_via_sentinel_exit_code) {
    constexpr std::string_view agent_id = "fix-d-defer-test";
    // Declared before the home whose manifest names it, so it outlives that home when an assertion
    // leaves the case early. It is not const because the last step removes it explicitly; that
    // step is skipped on a failure, and the owner's release does the removal instead.
    tempdir::TempDir install = make_temp_dir();
    stage_binary(install.path());
    const tempdir::TempDir home = make_home(manifest_for(install.path()));
    make_perch(home.path(), agent_id);

    process::Command command = sandbox_env(home.path());
    command.set_env("ROOK_HANDOFF_CHILD", "1").set_env("BIX_TRAMPOLINE_GUARD", "1");
    // A limit set here takes the place of the harness's safety bound, so run_child does not fail
    // the case on a timeout but returns the result to the assertions below.
    command.time_limit = std::chrono::seconds(20);
    const process::RunResult run =
        run_child(poll_listen_once(command, agent_id, "10"), "failed to run rook poll");
    const std::string& err = run.standard_error;

    harness::assert_eq(
        run.exit_code, 42,
        "Fix D: handoff-child must exit with HANDOFF_DEFER_EXIT_CODE (42), got code=" +
            std::to_string(run.exit_code) + " stderr=" + err + " stdout=" + run.standard_output);
    const std::string bubble = "HANDOFF_BUBBLE:" + std::string(agent_id);
    harness::assert_contains(err, bubble,
                             "Fix D: stderr must contain '" + bubble + "'; got: " + err);
    // The relay text cannot match inside the bubble line: here "HANDOFF" is followed by a colon,
    // there by an underscore. Both checks can therefore read the same stream, one wanting
    // "HANDOFF_BUBBLE:fix-d-defer-test" and the other refusing "HANDOFF:fix-d-defer-test target=".
    const std::string relay = "HANDOFF:" + std::string(agent_id) + " target=";
    harness::assert_not_contains(
        err, relay,
        "Fix D: stderr MUST NOT contain stdio-relay '" + relay +
            "'; that would indicate the handoff-child wrongly spawned its own relay "
            "child. Got: " +
            err);
    (void)install.remove();
}

// The body is empty on purpose of the listing alone: the case is registered so that it shows up as
// ignored, with the reason given here.
INTEGRATION_CASE(chain_root_still_uses_stdio_relay,
                 ignored("negative-control: long-running subprocess fixture deferred; positive "
                         "assertion in handoff_child_defers_via_sentinel_exit_code")) {}

}  // namespace handoff_integration
