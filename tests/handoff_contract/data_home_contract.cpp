// With no data home to be had (none of BIX_HOME, HOME and USERPROFILE set), a command
// that needs the rookery either fails by itself with an error that says so or, as is
// common, falls back to the account's home from the user database; it never lays
// anything out somewhere else instead (its working directory, its TMPDIR, the sandbox).
// So that no run falls back to a real account's home, the commands that write run only
// as an account whose home does not exist. A command whose perch cannot be laid out
// because a file stands where it belongs fails clearly too; the file is left as it is.
#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "handoff_contract/ordinary_user.hpp"
#include "handoff_contract/run_streams.hpp"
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

namespace {

namespace fs = std::filesystem;

// Takes the command by value and returns it, so a caller can wrap sandbox_env directly. It must
// run after whatever fills command.env, since a pair added later would stay.
process::Command without_data_home(process::Command command) {
    constexpr std::array<std::string_view, 3> homes = {"BIX_HOME", "HOME", "USERPROFILE"};
    std::erase_if(command.env, [&](const std::pair<std::string, std::string>& variable) {
        return std::find(homes.begin(), homes.end(), variable.first) != homes.end();
    });
    // Asked for all three names, whether or not command.env held a pair for them.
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

// A command run without a data home, and what it may do then.
struct HomelessRow {
    std::vector<std::string> args;
    bool writes;     // lays out or changes perches where it finds the rookery
    bool must_fail;  // cannot do its work without a rookery it can write
};

// The agent's id says nothing of a home, so an error that names it does not pass for
// one that says what is missing.
const std::vector<HomelessRow> homeless_rows = {
    {{"list", "--all"}, false, false},
    {{"poll", "stray-agent", "listen", "--once", "--pulse-interval", "1"}, true, true},
    {{"live", "stop", "stray-agent"}, true, false},
};

std::string lower_case(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Every path under `dir`, relative to it.
std::set<std::string> tree_of(const fs::path& dir) {
    std::set<std::string> paths;
    std::error_code error;
    for (auto entry = fs::recursive_directory_iterator(dir, error);
         !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
        paths.insert(fs::relative(entry->path(), dir).string());
    }
    if (error) {
        harness::fail_with_error("failed to read " + text::debug(dir), error.message());
    }
    return paths;
}

std::string listed(const std::set<std::string>& paths) {
    std::string text;
    for (const std::string& path : paths) {
        text += (text.empty() ? "" : ", ") + path;
    }
    return text;
}

// `where` must hold what it held before the run: `before`.
void judge_untouched(const fs::path& where, std::string_view what,
                     const std::set<std::string>& before, const std::string& context) {
    const std::set<std::string> after = tree_of(where);
    if (after != before) {
        harness::fail("without a data home, a command must write nowhere else; " +
                      std::string(what) + " " + text::debug(where) + " held [" + listed(before) +
                      "] before the run and [" + listed(after) + "] after it" + context);
    }
}

// Started in an empty working directory with TMPDIR naming another, both the running
// user's, so that a stray write would succeed and be seen.
void judge_homeless(const HomelessRow& row, const std::optional<fs::path>& fallback) {
    const tempdir::TempDir sandbox = make_home();
    const tempdir::TempDir working = make_temp_dir();
    const tempdir::TempDir scratch = make_temp_dir();
    give_to_running_user(working.path());
    give_to_running_user(scratch.path());
    const std::set<std::string> sandbox_before = tree_of(sandbox.path());

    process::Command command = without_data_home(sandbox_env(sandbox.path()));
    command.set_env("TMPDIR", scratch.path().string());
    command.working_directory = working.path();
    std::string shown;
    for (const std::string& arg : row.args) {
        command.arg(arg);
        shown += (shown.empty() ? "" : " ") + arg;
    }
    command.time_limit = std::chrono::seconds(10);
    const process::RunResult run =
        run_child(as_running_user(command), "failed to run rook " + shown);
    const std::string context =
        " (rook " + shown + ", run as " + running_user_name() + "); " + streams(run);

    if (run.timed_out || run.signal) {
        harness::fail("without a data home, a command must end by itself" + context);
    }
    if (run.exit_code == 0 && row.must_fail) {
        harness::fail(
            "without a data home, and with no account home it could lay a perch out in, a "
            "poll has nowhere to listen and must fail, not exit 0" +
            context);
    }
    if (run.exit_code != 0 && run.exit_code != 1) {
        harness::fail("without a data home, a command must succeed or fail with exit code 1" +
                      context);
    }
    if (run.exit_code == 1) {
        const std::string said = lower_case(run.standard_error);
        const bool names_fallback = fallback && !fallback->empty() &&
                                    support::contains(run.standard_error, fallback->string());
        if (!support::contains(said, "home") && !names_fallback) {
            harness::fail(
                "without a data home, a failing command must say why: that there is no home, "
                "or which place under the account's home " +
                (fallback ? text::debug(*fallback) + " " : std::string()) + "it could not use" +
                context);
        }
    }
    judge_untouched(working.path(), "its working directory", {}, context);
    judge_untouched(scratch.path(), "its TMPDIR", {}, context);
    judge_untouched(sandbox.path(), "the sandbox home it was not given", sandbox_before, context);
}

}  // namespace

INTEGRATION_CASE(commands_without_data_home_fail_clearly) {
    const std::optional<fs::path> fallback = running_users_account_home();
    // Root runs the program as the ordinary user, whose home (/nonexistent on Debian)
    // nobody can create; a fallback then fails as clearly as a refusal does. Any other
    // account's home may be real, so there only commands that write nothing run.
    const bool may_write =
        runs_as_root() && (!fallback || (!fallback->empty() && !path_exists(*fallback)));
    for (const HomelessRow& row : homeless_rows) {
        if (row.writes && !may_write) {
            continue;
        }
        judge_homeless(row, fallback);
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
