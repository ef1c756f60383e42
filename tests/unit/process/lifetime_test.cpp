/*
 * Checks how a run ends and what becomes of the processes it started: normal exits, signals, time
 * limits, stop requests and background jobs left in the child's process group. Children report
 * process ids through standard output or a file, and the tests then probe those ids to see whether
 * the process still exists. A leftover group lives as long as the result owns it, so the order of
 * reading from the result and resetting leftover_group matters throughout.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <optional>
#include <system_error>
#include <thread>

#include "child_program.hpp"

namespace {

using namespace std::chrono_literals;
using process_test::child;
using process_test::run_to_end;

// An upper bound for polling, not a fixed delay: the waits return as soon as their condition
// holds.
constexpr auto generous = std::chrono::seconds(20);

// Signal 0 delivers nothing and only tests whether the pid exists. A zombie still exists, so this
// turns true only after the process has been waited for, not merely killed.
bool reaped(pid_t pid) {
    return kill(pid, 0) != 0 && errno == ESRCH;
}

struct Ending {
    const char* name;
    std::vector<std::string> args;
    int exit_code;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const Ending& param, std::ostream* out) {
    *out << param.name;
}

class ProcessEnding : public testing::TestWithParam<Ending> {};

TEST_P(ProcessEnding, GivesExitCodeOrMinusOneForASignal) {
    // child() takes an initializer_list, which a vector cannot become, so the arguments are put in
    // afterwards.
    process::Command command = child({});
    command.args = GetParam().args;
    process::RunResult result = run_to_end(command);
    EXPECT_EQ(result.exit_code, GetParam().exit_code);
    EXPECT_FALSE(result.timed_out);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, ProcessEnding,
    testing::Values(Ending{"exit_zero", {"exit", "0"}, 0}, Ending{"exit_one", {"exit", "1"}, 1},
                    Ending{"exit_42", {"exit", "42"}, 42}, Ending{"exit_255", {"exit", "255"}, 255},
                    Ending{"killed_by_sigterm", {"signal", std::to_string(SIGTERM)}, -1},
                    Ending{"killed_by_sigkill", {"signal", std::to_string(SIGKILL)}, -1}),
    [](const auto& info) { return info.param.name; });

class ProcessTimeLimit : public testing::TestWithParam<const char*> {};

// SIGTERM would not end the "ignore-term" child; the group gets SIGKILL.
TEST_P(ProcessTimeLimit, KillsAndReapsAChildThatOutlivesIt) {
    tempdir::TempDir dir = process_test::make_temp_dir();
    process::Command command = child({GetParam(), (dir.path() / "pid").string()});
    command.time_limit = 1s;
    process::RunResult result = run_to_end(command);
    EXPECT_TRUE(result.timed_out);
    EXPECT_EQ(result.exit_code, -1);
    EXPECT_EQ(result.standard_output, "started");
    // The run is already over, so the file must be there now and no waiting is allowed.
    pid_t pid = process_test::pid_from_file(dir.path() / "pid", 0s);
    ASSERT_GT(pid, 0);
    // Checked once, without polling: run() must have collected the killed child before it
    // returned.
    EXPECT_TRUE(reaped(pid));
}

INSTANTIATE_TEST_SUITE_P(Children, ProcessTimeLimit, testing::Values("sleep", "ignore-term"),
                         [](const auto& info) {
                             // Test names may not contain a hyphen, so "ignore-term" cannot be
                             // used as it is.
                             return std::string(info.param) == "sleep" ? "sleeper"
                                                                       : "ignores_sigterm";
                         });

// The helper's grandchild stays in the child's group, keeps both pipes open and never
// ends. The run returns after the child's exit and leaves the grandchild alone; it
// ends with the group once the run's last owner of that group lets go.
TEST(ProcessGroup, AHelperLeftInTheGroupSurvivesTheRunAndEndsWithTheGroup) {
    process::RunResult result = run_to_end(child({"grandchild"}));
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 0);
    pid_t grandchild = std::stoi(result.standard_output);
    ASSERT_TRUE(result.leftover_group);
    // Gives a kill sent late by the run time to take effect, so that the next check would notice
    // it.
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(reaped(grandchild)) << "the run killed what its child left in the group";
    // Releasing the group is what ends the grandchild. It is not this process's child, so its
    // disappearance has to be polled for.
    result.leftover_group.reset();
    EXPECT_TRUE(process_test::ends_within(grandchild, generous)) << "pid " << grandchild;
}

TEST(ProcessGroup, ShellBackgroundJobEndsWithTheGroup) {
    process::Command command{"/bin/sh", {}, {}, 60s, {}, {}};
    // $! is the background job's pid. Output such as "hi 4711" is cut after the three characters
    // of "hi ", and stoi stops at the newline.
    command.arg("-c").arg("sleep 1000 & echo hi $!");
    process::RunResult result = run_to_end(command);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 0);
    ASSERT_EQ(result.standard_output.rfind("hi ", 0), 0u) << result.standard_output;
    pid_t background = std::stoi(result.standard_output.substr(3));
    result.leftover_group.reset();
    EXPECT_TRUE(process_test::ends_within(background, generous)) << "pid " << background;
}

// The two flags are the expected values: whether the job left behind holds the output pipes, and
// whether it holds the input pipe.
struct Leftover {
    const char* name;
    const char* script;
    bool streams_held_open;
    bool input_held_open;
};

void PrintTo(const Leftover& param, std::ostream* out) {
    *out << param.name;
}

class ProcessLeftover : public testing::TestWithParam<Leftover> {};

// Whether what a child left running still holds the run's pipes, its kept-open
// standard input among them, once the child ended. (The shell gives a background job
// /dev/null for its input unless told otherwise.)
TEST_P(ProcessLeftover, TellsWhetherWhatTheChildLeftRunningHoldsTheStreams) {
    process::Command command{"/bin/sh", {}, {}, 60s, {}, {}};
    command.arg("-c").arg(GetParam().script);
    command.input_kept_open = true;
    process::RunResult result = run_to_end(command);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.streams_held_open, GetParam().streams_held_open);
    EXPECT_EQ(result.input_held_open, GetParam().input_held_open);
}

// In the last case the shell's input is first duplicated to descriptor 3, because a background
// job's own input becomes /dev/null. The job then takes it back with <&3 while its output goes
// elsewhere, so only the input flag is set. The second case is the reverse: output inherited,
// input replaced.
INSTANTIATE_TEST_SUITE_P(
    Children, ProcessLeftover,
    testing::Values(
        Leftover{"nothing_left", "echo done", false, false},
        Leftover{"background_job_on_the_pipes", "sleep 1000 & echo started", true, false},
        Leftover{"background_job_elsewhere", "sleep 1000 </dev/null >/dev/null 2>&1 & echo started",
                 false, false},
        Leftover{"background_job_on_the_input",
                 "exec 3<&0; sleep 1000 <&3 >/dev/null 2>&1 & echo started", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The registry hears of the group from the start and of its end only once the
// leftover is released.
TEST(ProcessGroup, RegistryFollowsTheGroupUntilItEnds) {
    // Starts are logged as the group id and ends as its negative, so one vector shows both kinds
    // and their order: group 4711 gives {4711, -4711}. The log is declared before the outcome and
    // so outlives it, even if an assertion leaves the test early and the group ends during
    // cleanup.
    struct Log final : process::GroupRegistry {
        void group_started(pid_t group) override { events.push_back(group); }
        void group_ended(pid_t group) override { events.push_back(-group); }
        std::vector<pid_t> events;
    } log;
    auto outcome = process::run(child({"grandchild"}), {}, &log);
    ASSERT_TRUE(outcome);
    process::RunResult& result = outcome.value();
    ASSERT_TRUE(result.leftover_group);
    // Read before the reset, after which there is no group object left to ask.
    const pid_t group = result.leftover_group->id();
    EXPECT_EQ(log.events, std::vector<pid_t>{group});
    result.leftover_group.reset();
    EXPECT_EQ(log.events, (std::vector<pid_t>{group, -group}));
}

TEST(ProcessStopToken, StopRequestKillsTheRunningChild) {
    tempdir::TempDir dir = process_test::make_temp_dir();
    std::stop_source stop;
    std::optional<platform::SystemResult<process::RunResult>> outcome;
    std::thread runner([&] {
        outcome.emplace(
            process::run(child({"sleep", (dir.path() / "pid").string()}), stop.get_token()));
    });
    // Waiting for the pid file makes sure the stop reaches a child that is already running. The
    // pid is asserted only after the join, because leaving the test with a joinable thread would
    // terminate the program.
    pid_t pid = process_test::pid_from_file(dir.path() / "pid", generous);
    stop.request_stop();
    runner.join();
    // The optional is written by the runner thread and may be read only after join(). The
    // condition asks for both: that the run returned, and that it returned an error.
    ASSERT_TRUE(outcome && !*outcome);
    EXPECT_EQ(outcome->error().code, std::errc::operation_canceled);
    EXPECT_EQ(outcome->error().message(), "run interrupted");
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(reaped(pid));
}

TEST(ProcessStopToken, StopRequestedBeforehandStartsNothing) {
    tempdir::TempDir dir = process_test::make_temp_dir();
    std::stop_source stop;
    stop.request_stop();
    auto outcome = process::run(child({"sleep", (dir.path() / "pid").string()}), stop.get_token());
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().code, std::errc::operation_canceled);
    // The "sleep" child writes its pid to this file, so the file's absence shows that no child got
    // going.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "pid"));
}

}  // namespace
