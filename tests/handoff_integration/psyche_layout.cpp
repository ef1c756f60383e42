// Where `live start` keeps an agent's psyche perch: nested in the agent's perch,
// moving one left in the older flat layout. The live agent is stopped on every way
// out of a case, before its sandbox home goes.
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
#include "text/debug_repr.hpp"

namespace handoff_integration {
namespace {

namespace fs = std::filesystem;

// The two places where the psyche perch of one agent can lie; both end in the same directory name.
struct PsychePlaces {
    fs::path nested;  // agent perch / nested / <id>-psyche
    fs::path flat;    // rookery / <id>-psyche
};

// Only computes paths and creates nothing. For the id "phase25relo" in /h the nested place is
// /h/.bix/rookery/phase25relo/nested/phase25relo-psyche and the flat one
// /h/.bix/rookery/phase25relo-psyche.
PsychePlaces psyche_places(const fs::path& home, std::string_view agent_id) {
    const fs::path rookery = home / ".bix" / "rookery";
    const std::string psyche = std::string(agent_id) + "-psyche";
    return {rookery / agent_id / "nested" / psyche, rookery / psyche};
}

process::Command live_start(const fs::path& home, std::string_view agent_id) {
    process::Command command = sandbox_env(home);
    command.arg("live").arg("start").arg(std::string(agent_id));
    // sandbox_env sets no time limit, so the start gets its own here and a hanging one cannot hold
    // up the suite.
    command.time_limit = std::chrono::seconds(30);
    return command;
}

}  // namespace

INTEGRATION_CASE(nested_psyche_layout) {
    constexpr std::string_view agent_id = "phase25nestp";
    const tempdir::TempDir home = make_home();
    // Declared after the home, so it is destroyed first and the agent is stopped while its files
    // still exist. It also stands before the start, so that a run that fails halfway is cleaned up
    // as well.
    const LiveAgentGuard agent(home.path(), std::string(agent_id));
    const process::RunResult run =
        run_child(live_start(home.path(), agent_id), "failed to run live start");
    const PsychePlaces places = psyche_places(home.path(), agent_id);
    const fs::path nested_ready = places.nested / "ready";
    const fs::path flat_info = places.flat / "info.json";
    const std::string& err = run.standard_error;

    if (!path_exists(nested_ready)) {
        harness::fail("expected nested psyche ready file at " + text::debug(nested_ready) +
                      "; stderr=" + err);
    }
    // Looks for the info.json of the flat perch, the file that the relocation case below plants
    // there to make an old perch.
    if (path_exists(flat_info)) {
        harness::fail("legacy flat psyche path must NOT exist for a fresh start; stderr=" + err);
    }
}

INTEGRATION_CASE(psyche_relocate_on_start) {
    constexpr std::string_view agent_id = "phase25relo";
    const tempdir::TempDir home = make_home();
    const PsychePlaces places = psyche_places(home.path(), agent_id);
    // Lays out the old flat perch by hand, before the agent starts: inbox, ready file and record,
    // the same three parts that make_perch creates for a listener.
    make_directories(places.flat / "inbox");
    write_file(places.flat / "ready", "");
    // The record's id is taken from the directory name, here "phase25relo-psyche", so the two
    // cannot drift apart.
    write_file(places.flat / "info.json",
               R"({"rook_id":")" + places.flat.filename().string() +
                   R"(","started":"2026-05-21T00:00:00Z","mode":"poll","pid":4294967295,)"
                   R"("session_id":"phase25-relo","state":"psyche"})");

    // Set up only after the old perch is in place, but still ahead of the start, for the same
    // clean-up order as in the case above.
    const LiveAgentGuard agent(home.path(), std::string(agent_id));
    const process::RunResult run =
        run_child(live_start(home.path(), agent_id), "failed to run live start for relocate");
    const std::string& err = run.standard_error;
    const fs::path nested_info = places.nested / "info.json";

    // The start must bring the record to the nested place. Checking this first tells a perch that
    // was lost from one that was copied but not removed.
    if (!path_exists(nested_info)) {
        harness::fail("expected migrated info.json at nested path " + text::debug(nested_info) +
                      "; stderr=" + err);
    }
    // Tests the directory itself, not just its info.json: an emptied flat perch left behind fails
    // too.
    if (path_exists(places.flat)) {
        harness::fail("legacy flat psyche perch should have been removed after relocate; stderr=" +
                      err);
    }
}

}  // namespace handoff_integration
