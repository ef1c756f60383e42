// Agent ids over the whole alphabet an id may use: letters of either case, digits,
// '-', '_' and '.', up to 64 bytes. A handoff child with a newer
// executable waiting shows acceptance at once: it bubbles with the id it was given,
// where a refused id would end with an error first.
#include <chrono>
#include <string>
#include <vector>

#include "handoff_contract/probe_record.hpp"
#include "handoff_integration/case_registry.hpp"
#include "handoff_integration/child_run.hpp"
#include "handoff_integration/file_ops.hpp"
#include "handoff_integration/sandbox.hpp"
#include "harness/assertions.hpp"

namespace handoff_contract {

using namespace handoff_integration;

INTEGRATION_CASE(ids_over_whole_allowed_alphabet_are_accepted) {
    const std::vector<std::string> ids = {
        "A",
        "9",
        "Z0",
        "abcdefghijklmnopqrstuvwxyz-_.0123456789",
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789",
        "Agent_9",
        "x.y",
        std::string(64, 'Q'),
    };
    const tempdir::TempDir newer = stage_probe();
    for (const std::string& id : ids) {
        const tempdir::TempDir home = make_home(manifest_for(newer.path()));
        process::Command command = sandbox_env(home.path());
        command.set_env("ROOK_HANDOFF_CHILD", "1").set_env("BIX_TRAMPOLINE_GUARD", "1");
        command.arg("poll").arg(id).arg("listen").arg("--once");
        command.time_limit = std::chrono::seconds(10);
        const process::RunResult run = run_child(command, "failed to run rook poll");
        const std::string context = " (id '" + id + "'); exit=" + std::to_string(run.exit_code) +
                                    " stderr='" + run.standard_error + "'";
        harness::assert_contains(run.standard_error, "HANDOFF_BUBBLE:" + id + "\n",
                                 "the id must be accepted and the poll bubble with it" + context);
        harness::assert_eq(run.exit_code, 42, "a bubbling handoff child exits 42" + context);
    }
}

}  // namespace handoff_contract
