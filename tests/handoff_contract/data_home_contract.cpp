// With no data home to be had (none of BIX_HOME, HOME and USERPROFILE set), or with
// one that belongs to another user (who could read and rewrite every inbox in it),
// every command that needs the rookery fails by itself with an error that says so:
// no crash, no success, nothing laid out somewhere else or in it instead.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "handoff_contract/run_streams.hpp"
#include "handoff_integration/case_registry.hpp"
#include "handoff_integration/child_run.hpp"
#include "handoff_integration/file_ops.hpp"
#include "handoff_integration/sandbox.hpp"
#include "harness/assertions.hpp"
#include "text/debug_repr.hpp"

namespace handoff_contract {

using namespace handoff_integration;

namespace {

namespace fs = std::filesystem;

// An ordinary user's id that no test runs as.
constexpr uid_t other_user = 65534;

const std::vector<std::vector<std::string>>& rookery_commands() {
    static const std::vector<std::vector<std::string>> commands = {
        {"list", "--all"},
        {"poll", "no-home-test", "listen", "--once", "--pulse-interval", "1"},
        {"live", "stop", "no-home-test"},
    };
    return commands;
}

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

// Runs each command on the environment `prepare` makes and judges that it failed by
// itself, with an error whose text holds `said` (a word or the path at fault).
void judge_refusals(const std::function<process::Command()>& prepare, std::string_view why,
                    std::string_view said) {
    for (const std::vector<std::string>& args : rookery_commands()) {
        process::Command command = prepare();
        std::string shown;
        for (const std::string& arg : args) {
            command.arg(arg);
            shown += (shown.empty() ? "" : " ") + arg;
        }
        command.time_limit = std::chrono::seconds(10);
        const process::RunResult run = run_child(command, "failed to run rook " + shown);
        const std::string context = " (rook " + shown + "); " + streams(run);

        if (run.timed_out || run.signal) {
            harness::fail(std::string(why) + ", a command must end by itself with an error" +
                          context);
        }
        harness::assert_eq(run.exit_code, 1,
                           std::string(why) + ", a command must fail with exit code 1" + context);
        harness::assert_contains(run.standard_error, said,
                                 std::string(why) + ", the error must say so" + context);
    }
}

}  // namespace

INTEGRATION_CASE(commands_without_data_home_fail_clearly) {
    const tempdir::TempDir home = make_home();
    judge_refusals([&] { return without_data_home(sandbox_env(home.path())); },
                   "without a data home", "home");
}

// Only root can give a directory to another user; anyone else meets one that is
// not theirs in the file system's root, which belongs to root.
INTEGRATION_CASE(commands_refuse_a_data_home_of_another_user) {
    const tempdir::TempDir home = make_home();
    fs::path data_home = "/";
    if (::geteuid() == 0) {
        data_home = home.path() / ".bix";
        make_directories(data_home);
        if (::chown(data_home.c_str(), other_user, other_user) != 0) {
            harness::fail_with_error("failed to give the data home to another user",
                                     std::error_code(errno, std::generic_category()).message());
        }
    }
    judge_refusals(
        [&] {
            process::Command command = sandbox_env(home.path());
            command.set_env("BIX_HOME", data_home.string());
            return command;
        },
        "with a data home that belongs to another user", data_home.string());
    std::error_code error;
    if (::geteuid() == 0 && !fs::is_empty(data_home, error)) {
        harness::fail(
            "nothing may be laid out in a data home that belongs to another user; "
            "found entries in " +
            text::debug(data_home));
    }
}

}  // namespace handoff_contract
