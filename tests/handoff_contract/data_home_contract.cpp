// With no data home to be had (none of BIX_HOME, HOME and USERPROFILE set), every
// command that needs the rookery fails by itself with an error that says so: no
// crash, no success, nothing laid out somewhere else instead. So does a command
// whose perch cannot be laid out because a file stands where it belongs; the file
// is left as it is.
#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "handoff_contract/run_streams.hpp"
#include "handoff_integration/case_registry.hpp"
#include "handoff_integration/child_run.hpp"
#include "handoff_integration/file_ops.hpp"
#include "handoff_integration/live_agent.hpp"
#include "handoff_integration/sandbox.hpp"
#include "harness/assertions.hpp"
#include "support/support.hpp"

namespace handoff_contract {

using namespace handoff_integration;

namespace {

process::Command without_data_home(process::Command command) {
    constexpr std::array<std::string_view, 3> homes = {"BIX_HOME", "HOME", "USERPROFILE"};
    std::erase_if(command.env, [&](const std::pair<std::string, std::string>& variable) {
        return std::find(homes.begin(), homes.end(), variable.first) != homes.end();
    });
    for (const std::string_view name : homes) {
        command.unset_env(std::string(name));
    }
    return command;
}

// What a command that cannot work must show: it ends by itself with exit code 1
// (`why` says what is wrong), and its error holds `said`.
struct ClearFailure {
    std::string_view why;
    std::string_view said;
    std::string_view said_means;
};

// Runs `command` with `args` and judges that it failed as `expected` says. The run and
// how a failure message shows it.
std::pair<process::RunResult, std::string> run_failing(process::Command command,
                                                       const std::vector<std::string>& args,
                                                       const ClearFailure& expected) {
    std::string shown;
    for (const std::string& arg : args) {
        command.arg(arg);
        shown += (shown.empty() ? "" : " ") + arg;
    }
    command.time_limit = std::chrono::seconds(10);
    process::RunResult run = run_child(command, "failed to run rook " + shown);
    std::string context = " (rook " + shown + "); " + streams(run);

    const std::string why(expected.why);
    if (run.timed_out || run.signal) {
        harness::fail(why + ", a command must end by itself with an error" + context);
    }
    harness::assert_eq(run.exit_code, 1, why + ", a command must fail with exit code 1" + context);
    harness::assert_contains(run.standard_error, expected.said,
                             std::string(expected.said_means) + context);
    return {std::move(run), std::move(context)};
}

}  // namespace

INTEGRATION_CASE(commands_without_data_home_fail_clearly) {
    const tempdir::TempDir home = make_home();
    const std::vector<std::vector<std::string>> commands = {
        {"list", "--all"},
        {"poll", "no-home-test", "listen", "--once", "--pulse-interval", "1"},
        {"live", "stop", "no-home-test"},
    };
    for (const std::vector<std::string>& args : commands) {
        run_failing(without_data_home(sandbox_env(home.path())), args,
                    {"without a data home", "home", "without a data home, the error must say so"});
    }
}

INTEGRATION_CASE(commands_fail_clearly_where_a_file_stands_for_the_perch) {
    constexpr std::string_view agent_id = "taken-perch-test";
    constexpr std::string_view content = "a file, not a perch";
    const std::vector<std::vector<std::string>> commands = {
        {"poll", std::string(agent_id), "listen", "--once", "--pulse-interval", "1"},
        {"live", "start", std::string(agent_id)},
    };
    for (const std::vector<std::string>& args : commands) {
        const tempdir::TempDir home = make_home();
        const std::filesystem::path taken = home.path() / ".bix" / "rookery" / agent_id;
        make_directories(taken.parent_path());
        write_file(taken, std::string(content));
        const LiveAgentGuard agent(home.path(), std::string(agent_id));
        const auto [run, context] =
            run_failing(sandbox_env(home.path()), args,
                        {"with a file where the perch belongs", agent_id,
                         "the error must name the perch it could not lay out"});
        if (support::read_file(taken) != content) {
            harness::fail("the file that stands where the perch belongs must be left as it is" +
                          context);
        }
    }
}

}  // namespace handoff_contract
