#include "handoff_integration/child_run.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "harness/assertions.hpp"

namespace handoff_integration {
namespace {

using namespace std::chrono_literals;

process::Command shell(std::string script) {
    process::Command command;
    command.program = "/bin/sh";
    command.arg("-c").arg(std::move(script));
    return command;
}

std::string failure_of(const process::Command& command, const harness::CaseContext& context) {
    try {
        run_child(command, "failed to run rook poll", context);
    } catch (const harness::AssertionFailure& failure) {
        return failure.what();
    }
    return "(no failure)";
}

TEST(RunChild, ReturnsExitCodeAndBothStreams) {
    const process::RunResult run = run_child(shell("echo out; echo err >&2; exit 3"),
                                             "failed to run rook poll", harness::CaseContext{});
    EXPECT_EQ(run.exit_code, 3);
    EXPECT_EQ(run.standard_output, "out\n");
    EXPECT_EQ(run.standard_error, "err\n");
    EXPECT_FALSE(run.timed_out);
}

TEST(RunChild, AChildBeyondTheSafetyBoundFailsTheCase) {
    harness::CaseContext context;
    context.run_timeout = 1s;
    const std::string message = failure_of(shell("echo partial >&2; exec sleep 30"), context);
    EXPECT_EQ(message.rfind("the program under test did not finish within 1 seconds "
                            "(the --run-timeout bound)",
                            0),
              0u)
        << message;
    EXPECT_NE(message.find("partial"), std::string::npos) << message;
}

TEST(RunChild, TheCaseOwnLimitIsJudgedByTheCase) {
    harness::CaseContext context;
    context.run_timeout = 60s;
    process::Command command = shell("exec sleep 30");
    command.time_limit = 1s;
    const process::RunResult run = run_child(command, "failed to run rook poll", context);
    EXPECT_TRUE(run.timed_out);
}

TEST(RunChild, ASpawnErrorFailsWithTheCaseMessage) {
    process::Command command;
    command.program = "/nonexistent/rook.exe";
    const std::string message = failure_of(command, harness::CaseContext{});
    EXPECT_EQ(message.rfind("failed to run rook poll: ", 0), 0u) << message;
    EXPECT_GT(message.size(), std::string("failed to run rook poll: ").size());
}

TEST(RunChild, AStoppedCaseStartsNoChild) {
    std::stop_source stop;
    stop.request_stop();
    harness::CaseContext context;
    context.stop = stop.get_token();
    const std::string message = failure_of(shell("exit 0"), context);
    EXPECT_EQ(message.rfind("failed to run rook poll: ", 0), 0u) << message;
}

}  // namespace
}  // namespace handoff_integration
