// `live start` where the agent's perch cannot be claimed as it stands: a directory is
// in the place of the agent's record. The start either fails, saying which perch it
// could not claim, or puts the record right; it never reports an agent started whose
// perch says nothing of it, which no later stop or listing could then find.
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "handoff_contract/run_streams.hpp"
#include "handoff_integration/case_registry.hpp"
#include "handoff_integration/child_run.hpp"
#include "handoff_integration/file_ops.hpp"
#include "handoff_integration/live_agent.hpp"
#include "handoff_integration/sandbox.hpp"
#include "harness/assertions.hpp"
#include "support/support.hpp"
#include "text/debug_repr.hpp"
#include "text/utf8.hpp"

namespace handoff_contract {

using namespace handoff_integration;

INTEGRATION_CASE(live_start_claims_its_perch_or_fails_where_a_directory_is_in_the_way) {
    constexpr std::string_view agent_id = "obstructed-agent-test";
    const tempdir::TempDir home = make_home();
    const std::filesystem::path perch = home.path() / ".bix" / "rookery" / agent_id;
    const std::filesystem::path record = perch / "info.json";
    make_directories(record);
    const LiveAgentGuard agent(home.path(), std::string(agent_id));

    process::Command command = sandbox_env(home.path());
    command.arg("live").arg("start").arg(std::string(agent_id));
    command.time_limit = std::chrono::seconds(30);
    const process::RunResult run = run_child(command, "failed to run rook live start");
    const std::string context =
        " (a directory in the place of " + text::debug(record) + "); " + streams(run);

    if (run.timed_out || run.signal) {
        harness::fail("a live start that cannot claim the agent's perch must end by itself" +
                      context);
    }
    if (run.exit_code == 0 && !std::filesystem::is_regular_file(record)) {
        harness::fail(
            "a live start that never wrote the agent's record must not exit 0; it must put "
            "the record right or fail" +
            context);
    }
    if (run.exit_code != 0 && !support::contains(run.standard_error, agent_id) &&
        !support::contains(run.standard_error, text::lossy_utf8(perch.string()))) {
        harness::fail(
            "a live start that could not claim the agent's perch must say which perch it "
            "could not claim" +
            context);
    }
}

}  // namespace handoff_contract
