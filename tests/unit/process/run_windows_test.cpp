// process::run on Windows, driving the helper child (windows_test_child.cpp): what a
// run gives back, the limits that end the child's whole job, and what the child is
// started with.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/process_exists.hpp"
#include "process/process.hpp"
#include "tempdir/temp_dir.hpp"
#include "windows_support/windows_test_child.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Far above what any case expecting a normal end needs, so a fault shows as a
// timed-out run rather than a hang.
constexpr std::chrono::seconds generous_limit{30};

// Takes a vector, not an initializer_list, so that tests can pass computed arguments. Tests that
// want a limit to strike overwrite time_limit or output_limit afterwards.
process::Command helper_child(std::vector<std::string> args) {
    process::Command command;
    command.program = windows_support::test_child();
    command.args = std::move(args);
    command.time_limit = generous_limit;
    return command;
}

// ASSERT macros need a void function, so a run that fails to start is recorded with ADD_FAILURE
// and an empty result is returned. The caller's own expectations then still execute.
process::RunResult run_to_end(const process::Command& command) {
    platform::SystemResult<process::RunResult> outcome = process::run(command);
    if (!outcome) {
        ADD_FAILURE() << outcome.error().message();
        return {};
    }
    return std::move(outcome).value();
}

// Empty text becomes 0, which callers treat as "no pid". Text that does not start with a number
// makes stoul throw.
platform::ProcessId pid_in(const std::string& text) {
    return static_cast<platform::ProcessId>(std::stoul(text.empty() ? "0" : text));
}

// The process is looked up before the clock, so even a zero bound gets one check.
bool ends_within(platform::ProcessId pid, std::chrono::seconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (platform::process_exists(pid)) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// The pid the child wrote into `file`, once the whole of it is there; 0 if it never
// is within `bound`.
platform::ProcessId pid_from_file(const fs::path& file, std::chrono::seconds bound) {
    // Here the clock is checked first, unlike in ends_within: a zero bound returns 0 without
    // opening the file.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline) {
        std::string text;
        if (std::ifstream(file) >> text) {
            return pid_in(text);
        }
        std::this_thread::sleep_for(50ms);
    }
    return 0;
}

tempdir::TempDir make_temp_dir() {
    auto made = tempdir::TempDir::create("process-windows-test-");
    if (!made) {
        // Thrown because a function returning a value cannot use ASSERT; GoogleTest reports the
        // exception as a failure of the running test.
        throw std::runtime_error(made.error().message());
    }
    return std::move(made).value();
}

TEST(ProcessRunWindows, OutputAndErrorAreReadApart) {
    const process::RunResult result = run_to_end(helper_child({"both"}));
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.standard_output, "to output");
    EXPECT_EQ(result.standard_error, "to error");
    EXPECT_FALSE(result.timed_out);
    EXPECT_FALSE(result.over_output_limit);
}

class ProcessExitCodeWindows : public testing::TestWithParam<int> {};

TEST_P(ProcessExitCodeWindows, IsTheChildsOwn) {
    const process::RunResult result =
        run_to_end(helper_child({"exit", std::to_string(GetParam())}));
    EXPECT_EQ(result.exit_code, GetParam());
    EXPECT_FALSE(result.timed_out);
}

// 1000 does not fit in the eight bits a POSIX exit status keeps, but Windows exit codes are 32
// bits wide and must arrive whole.
INSTANTIATE_TEST_SUITE_P(Codes, ProcessExitCodeWindows, testing::Values(0, 1, 7, 255, 1000),
                         [](const auto& info) { return "code" + std::to_string(info.param); });

TEST(ProcessRunWindows, ArgumentsArriveAsGiven) {
    // The helper prints each argument after the mode on its own line, so the empty one shows as a
    // blank line. Windows passes a single command line that the child splits itself: unescaped,
    // the inner quote would end its argument, and a trailing backslash could escape the closing
    // quote.
    const process::RunResult result =
        run_to_end(helper_child({"args", "two words", "", "quote\"inside", "tail\\"}));
    EXPECT_EQ(result.standard_output, "two words\n\nquote\"inside\ntail\\\n");
}

TEST(ProcessRunWindows, ATimeLimitEndsTheChildAndItsGrandchild) {
    process::Command command = helper_child({"grandchild"});
    command.time_limit = 1s;
    const process::RunResult result = run_to_end(command);
    EXPECT_TRUE(result.timed_out);
    EXPECT_LT(result.wall_time, generous_limit);
    // The grandchild's id was printed before the limit struck, so this also relies on a timed-out
    // run keeping the output read so far.
    const platform::ProcessId grandchild = pid_in(result.standard_output);
    ASSERT_NE(grandchild, 0u) << "no grandchild id in: " << result.standard_output;
    EXPECT_TRUE(ends_within(grandchild, 10s)) << "grandchild " << grandchild << " still runs";
}

TEST(ProcessRunWindows, TheOutputLimitEndsAFlood) {
    process::Command command = helper_child({"flood"});
    command.output_limit = 1024 * 1024;
    const process::RunResult result = run_to_end(command);
    EXPECT_EQ(result.over_output_limit, process::Stream::standard_output);
    EXPECT_FALSE(result.timed_out);
    // The flood is cut at 1 MiB at the earliest, but only the kept part is returned. The slack of
    // 100 leaves room for the note about omitted bytes.
    EXPECT_LE(result.standard_output.size(), process::kept_bytes_per_stream + 100);
}

TEST(ProcessRunWindows, AStopRequestEndsTheChildsJob) {
    const tempdir::TempDir dir = make_temp_dir();
    // The child's output is available only once the run returns, so the id has to come through a
    // file while the run is still going.
    const fs::path pid_file = dir.path() / "grandchild";
    std::stop_source stop;
    auto running = std::async(std::launch::async, [&] {
        return process::run(helper_child({"grandchild", pid_file.string()}), stop.get_token());
    });
    const platform::ProcessId grandchild = pid_from_file(pid_file, 20s);
    stop.request_stop();
    // 40 seconds, longer than the child's own limit of 30. A run that ignored the stop would
    // therefore come back as timed out and fail the next assertion with a clear message, not this
    // one.
    ASSERT_EQ(running.wait_for(generous_limit + 10s), std::future_status::ready);
    const auto outcome = running.get();
    ASSERT_FALSE(outcome) << "the run ended by itself";
    EXPECT_EQ(outcome.error().code, std::errc::operation_canceled);
    // Checked only now, so that the stop is requested and the run finished even when no id was
    // ever written.
    ASSERT_NE(grandchild, 0u) << "the child never named its grandchild";
    EXPECT_TRUE(ends_within(grandchild, 10s)) << "grandchild " << grandchild << " still runs";
}

TEST(ProcessRunWindows, AStopRequestedBeforehandStartsNothing) {
    std::stop_source stop;
    stop.request_stop();
    const auto outcome = process::run(helper_child({"sleep"}), stop.get_token());
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().code, std::errc::operation_canceled);
}

// Set here for the children to inherit, and taken out again however the test ends.
class InheritedVariable : public testing::Test {
protected:
    static constexpr const char* name = "ROOK_PROCESS_TEST_INHERITED";
    void SetUp() override { ASSERT_TRUE(SetEnvironmentVariableA(name, "inherited")); }
    // A null value deletes the variable, so later tests in this process do not inherit it.
    void TearDown() override { SetEnvironmentVariableA(name, nullptr); }
};

// `set` and `unset` are applied on top of the environment this process has, where the fixture's
// variable is "inherited". `expected` is what the helper prints, without the newline; it prints
// "<unset>" for a variable it does not have.
struct EnvironmentCase {
    const char* label;
    std::vector<std::pair<std::string, std::string>> set;
    std::vector<std::string> unset;
    const char* expected;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base beside the fixture's.
class ProcessEnvironmentWindows : public InheritedVariable,
                                  public testing::WithParamInterface<EnvironmentCase> {};

TEST_P(ProcessEnvironmentWindows, IsTheInheritedOneChangedByTheCommand) {
    process::Command command = helper_child({"env", name});
    command.env = GetParam().set;
    command.unset = GetParam().unset;
    const process::RunResult result = run_to_end(command);
    EXPECT_EQ(result.standard_output, std::string(GetParam().expected) + "\n");
}

// When a name is both removed and set, setting wins: "removedThenSet" gives "again". The non-ASCII
// case expects the same two UTF-8 bytes for the accented letter to come back, so no code page
// conversion may alter them on the way.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessEnvironmentWindows,
    testing::Values(
        EnvironmentCase{"inherited", {}, {}, "inherited"},
        EnvironmentCase{"replaced", {{"ROOK_PROCESS_TEST_INHERITED", "mine"}}, {}, "mine"},
        EnvironmentCase{"removed", {}, {"ROOK_PROCESS_TEST_INHERITED"}, "<unset>"},
        EnvironmentCase{"removedThenSet",
                        {{"ROOK_PROCESS_TEST_INHERITED", "again"}},
                        {"ROOK_PROCESS_TEST_INHERITED"},
                        "again"},
        EnvironmentCase{"nonAscii", {{"ROOK_PROCESS_TEST_INHERITED", "caf\xc3\xa9"}}, {},
                        "caf\xc3\xa9"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ProcessRunWindows, AddedVariablesReachTheChild) {
    process::Command command = helper_child({"env", "ROOK_PROCESS_TEST_ADDED"});
    command.set_env("ROOK_PROCESS_TEST_ADDED", "added value");
    EXPECT_EQ(run_to_end(command).standard_output, "added value\n");
}

TEST(ProcessRunWindows, TheChildStartsInTheWorkingDirectoryGiven) {
    const tempdir::TempDir dir = make_temp_dir();
    process::Command command = helper_child({"cwd"});
    command.working_directory = dir.path();
    const process::RunResult result = run_to_end(command);
    std::string said = result.standard_output;
    ASSERT_FALSE(said.empty());
    // Drops the newline the helper prints after the path. The assertion above is needed because
    // pop_back on an empty string is undefined.
    said.pop_back();
    std::error_code ec;
    // Compares the directories themselves and not their spelling, since Windows can name one
    // directory in several ways, such as short names or different case. With `ec`, a path that
    // cannot be looked up gives false instead of throwing.
    EXPECT_TRUE(fs::equivalent(fs::u8path(said), dir.path(), ec))
        << said << " is not " << dir.path().string();
}

TEST(ProcessRunWindows, AMissingProgramIsAnErrorNamingIt) {
    const tempdir::TempDir dir = make_temp_dir();
    process::Command command = helper_child({"exit", "0"});
    command.program = dir.path() / "no-such-program.exe";
    const auto outcome = process::run(command);
    // The streamed text is evaluated only when the assertion fails, that is, when the outcome does
    // hold a result to read the exit code from.
    ASSERT_FALSE(outcome) << "it ran, exit code " << outcome->exit_code;
    EXPECT_NE(outcome.error().message().find("no-such-program.exe"), std::string::npos)
        << outcome.error().message();
}

}  // namespace
