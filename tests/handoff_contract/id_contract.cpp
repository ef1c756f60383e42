// Agent ids of the shapes the integration cases use: a lower-case letter, then
// lower-case letters, digits and hyphens, up to the longest id they give (26 bytes). A
// handoff child with a newer executable waiting shows acceptance at once: it bubbles
// with the id it was given, where a refused id would end with an error first.
#include <chrono>
#include <string>
#include <vector>

#include "handoff_contract/markers.hpp"
#include "handoff_contract/probe_record.hpp"
#include "handoff_contract/run_streams.hpp"
#include "handoff_integration/case_registry.hpp"
#include "handoff_integration/child_run.hpp"
#include "handoff_integration/file_ops.hpp"
#include "handoff_integration/sandbox.hpp"
#include "harness/assertions.hpp"

namespace handoff_contract {

using namespace handoff_integration;

INTEGRATION_CASE(ids_over_whole_allowed_alphabet_are_accepted) {
    // The ends of each range first, so that a range cut short shows as such.
    const std::vector<std::string> ids = {
        "a",           "z",
        "a0",          "z9",
        "agent-9",     "abcdefghijklmnopqrstuvwxyz",
        "a0123456789", "under-wrap-no-handoff-test",
    };
    const tempdir::TempDir newer = stage_probe();
    for (const std::string& id : ids) {
        const tempdir::TempDir home = make_home(manifest_for(newer.path()));
        process::Command command = sandbox_env(home.path());
        command.set_env("ROOK_HANDOFF_CHILD", "1").set_env("BIX_TRAMPOLINE_GUARD", "1");
        command.arg("poll").arg(id).arg("listen").arg("--once");
        command.time_limit = std::chrono::seconds(10);
        const process::RunResult run = run_child(command, "failed to run rook poll");
        const std::string context = " (id '" + id + "'); " + streams(run);
        if (!has_marker(run.standard_error, "HANDOFF_BUBBLE:", id)) {
            harness::fail(
                "the id must be accepted and the poll bubble with it: a handoff child with a "
                "newer executable waiting writes HANDOFF_BUBBLE:" +
                id + " to standard error" + context);
        }
        harness::assert_eq(run.exit_code, 42, "a bubbling handoff child exits 42" + context);
    }
}

}  // namespace handoff_contract
