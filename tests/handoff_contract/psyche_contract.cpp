// Relocating a flat psyche perch moves it whole: messages queued in its inbox are
// found in the nested perch afterwards, the flat perch is gone, and the start that
// relocated it succeeds.
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "handoff_integration/case_registry.hpp"
#include "handoff_integration/child_run.hpp"
#include "handoff_integration/file_ops.hpp"
#include "handoff_integration/live_agent.hpp"
#include "handoff_integration/sandbox.hpp"
#include "harness/assertions.hpp"
#include "support/support.hpp"
#include "text/debug_repr.hpp"

namespace handoff_contract {

using namespace handoff_integration;

// The nested perch may be there already (an earlier start laid it out): the flat
// one is then merged into it, its own messages kept, and the flat one still goes.
INTEGRATION_CASE(psyche_relocation_keeps_queued_messages) {
    constexpr std::string_view agent_id = "contract-relo";
    constexpr std::string_view message = "queued before the relocation";
    constexpr std::string_view nested_message = "queued in the nested perch";
    for (const bool nested_there : {false, true}) {
        const tempdir::TempDir home = make_home();
        const std::filesystem::path rookery = home.path() / ".bix" / "rookery";
        const std::string psyche = std::string(agent_id) + "-psyche";
        const std::filesystem::path flat = rookery / psyche;
        const std::filesystem::path nested = rookery / agent_id / "nested" / psyche;
        make_directories(flat / "inbox");
        write_file(flat / "inbox" / "queued.msg", message);
        write_file(flat / "ready", "");
        write_file(flat / "info.json",
                   R"({"rook_id":")" + psyche +
                       R"(","started":"2026-05-21T00:00:00Z","mode":"poll","pid":4294967295,)"
                       R"("session_id":"contract-relo","state":"psyche"})");
        if (nested_there) {
            make_directories(nested / "inbox");
            write_file(nested / "inbox" / "nested.msg", nested_message);
        }

        const LiveAgentGuard agent(home.path(), std::string(agent_id));
        process::Command command = sandbox_env(home.path());
        command.arg("live").arg("start").arg(std::string(agent_id));
        command.time_limit = std::chrono::seconds(30);
        const process::RunResult run = run_child(command, "failed to run live start for relocate");
        const std::string context =
            std::string(nested_there ? " (nested perch already there)" : "") +
            "; stderr=" + run.standard_error;

        const std::filesystem::path moved = nested / "inbox" / "queued.msg";
        if (support::read_file(moved) != message) {
            harness::fail(
                "relocating the flat psyche perch must keep the messages in its inbox; "
                "expected " +
                text::debug(moved) + " to hold the queued message" + context);
        }
        if (nested_there && support::read_file(nested / "inbox" / "nested.msg") != nested_message) {
            harness::fail("relocating onto an existing nested psyche perch must keep its messages" +
                          context);
        }
        if (path_exists(flat)) {
            harness::fail("a relocated flat psyche perch must be gone; found " + text::debug(flat) +
                          context);
        }
        harness::assert_eq(run.exit_code, 0,
                           "live start must succeed once the psyche perch is relocated" + context);
    }
}

}  // namespace handoff_contract
