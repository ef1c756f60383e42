// Relocating a flat psyche perch moves it whole: messages queued in its inbox are
// found in the nested perch afterwards.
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

INTEGRATION_CASE(psyche_relocation_keeps_queued_messages) {
    constexpr std::string_view agent_id = "contract-relo";
    constexpr std::string_view message = "queued before the relocation";
    const tempdir::TempDir home = make_home();
    const std::filesystem::path rookery = home.path() / ".bix" / "rookery";
    const std::string psyche = std::string(agent_id) + "-psyche";
    const std::filesystem::path flat = rookery / psyche;
    make_directories(flat / "inbox");
    write_file(flat / "inbox" / "queued.msg", message);
    write_file(flat / "ready", "");
    write_file(flat / "info.json",
               R"({"rook_id":")" + psyche +
                   R"(","started":"2026-05-21T00:00:00Z","mode":"poll","pid":4294967295,)"
                   R"("session_id":"contract-relo","state":"psyche"})");

    const LiveAgentGuard agent(home.path(), std::string(agent_id));
    process::Command command = sandbox_env(home.path());
    command.arg("live").arg("start").arg(std::string(agent_id));
    command.time_limit = std::chrono::seconds(30);
    const process::RunResult run = run_child(command, "failed to run live start for relocate");

    const std::filesystem::path moved = rookery / agent_id / "nested" / psyche / "inbox" / "queued.msg";
    if (support::read_file(moved) != message) {
        harness::fail("relocating the flat psyche perch must keep the messages in its inbox; "
                      "expected " + text::debug(moved) + " to hold the queued message; stderr=" +
                      run.standard_error);
    }
}

}  // namespace handoff_contract
