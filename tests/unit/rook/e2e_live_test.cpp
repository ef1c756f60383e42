// `live start` and `live stop` run as rook.exe: the psyche perch layout, the
// background loop's life, and that nothing is left running.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "e2e_live_fixture.hpp"
#include "platform/this_process.hpp"

namespace {

using namespace rook_test;

// The run must end within its time limit while the loop it started lives on, so both the result
// and the recorded wrapper are checked.
TEST_F(LiveAgent, StartLaysOutTheNestedPsychePerchAndReturns) {
    const process::RunResult result = start("phase25nestp");
    EXPECT_EQ(result.exit_code, 0) << result.standard_error;
    EXPECT_FALSE(result.timed_out);
    EXPECT_TRUE(rook_test::exists(nested_psyche("phase25nestp") / "ready"));
    EXPECT_TRUE(rook_test::exists(nested_psyche("phase25nestp") / "inbox"));
    EXPECT_TRUE(rook_test::exists(sandbox.rookery() / "phase25nestp" / "inbox"));
    // The psyche perch must not also appear in the flat layout beside the agent's own.
    EXPECT_FALSE(rook_test::exists(sandbox.rookery() / "phase25nestp-psyche"));

    const std::optional<platform::ProcessId> pid = wrapper_pid("phase25nestp");
    ASSERT_TRUE(pid);
    EXPECT_TRUE(rook::is_running(*pid));
    // A live pid alone could belong to another process; the command line ties it to this agent.
    EXPECT_TRUE(rook::is_wrapper_command_line(rook::command_line_of(*pid), "phase25nestp"));
}

TEST_F(LiveAgent, StartMovesAFlatPsychePerchIntoPlace) {
    const fs::path flat = sandbox.rookery() / "phase25relo-psyche";
    // Lays out the flat perch by hand before the start, with a queued message whose text can be
    // recognised afterwards.
    fs::create_directories(flat / "inbox");
    rook_test::write_file(flat / "ready", "");
    rook_test::write_file(
        flat / "info.json",
        R"({"rook_id":"phase25relo-psyche","started":"2026-05-21T00:00:00Z","mode":"poll",)"
        R"("pid":4294967295,"session_id":"phase25-relo","state":"psyche"})");
    rook_test::write_file(flat / "inbox" / "queued.msg", "keep");

    const process::RunResult result = start("phase25relo");
    EXPECT_EQ(result.exit_code, 0) << result.standard_error;
    EXPECT_TRUE(rook_test::exists(nested_psyche("phase25relo") / "info.json"));
    // The unchanged text shows that the queue was carried over, not that a fresh, empty perch was
    // made; the flat directory must then be gone.
    EXPECT_EQ(rook_test::read_file(nested_psyche("phase25relo") / "inbox" / "queued.msg"), "keep");
    EXPECT_FALSE(rook_test::exists(flat));
}

TEST_F(LiveAgent, StopEndsTheLoopAndClearsReady) {
    start("stop-test");
    // Read before the stop, so the later check does not depend on what stopping leaves in
    // info.json.
    const std::optional<platform::ProcessId> pid = wrapper_pid("stop-test");
    ASSERT_TRUE(pid);
    // As a poll of the agent's own would have left it.
    rook_test::write_file(sandbox.rookery() / "stop-test" / "ready", "");
    const process::RunResult stopped =
        rook_test::run_or_fail(sandbox.rook({"live", "stop", "stop-test"}));
    EXPECT_EQ(stopped.exit_code, 0) << stopped.standard_error;
    EXPECT_NE(stopped.standard_output.find("live agent stop-test stopped"), std::string::npos)
        << stopped.standard_output;
    // Stopping an agent that is not running exits with 0 as well and says so on standard error, so
    // empty output here tells the two apart.
    EXPECT_EQ(stopped.standard_error, "");
    EXPECT_TRUE(gone_within(*pid, 1s));
    EXPECT_FALSE(rook_test::exists(nested_psyche("stop-test") / "ready"));
    EXPECT_FALSE(rook_test::exists(sandbox.rookery() / "stop-test" / "ready"));

    // A second stop is no failure: it exits with 0 and reports that nothing was running.
    const process::RunResult again =
        rook_test::run_or_fail(sandbox.rook({"live", "stop", "stop-test"}));
    EXPECT_EQ(again.exit_code, 0);
    EXPECT_NE(again.standard_error.find("not running"), std::string::npos) << again.standard_error;
}

// The agent's id is allowed, but its psyche's (the id and "-psyche") is too long.
TEST_F(LiveAgent, StartRefusesAnIdWhosePsycheIdIsTooLong) {
    // The 60 characters plus the 7 of "-psyche" make 67 for the psyche's id.
    const std::string id(60, 'p');
    const process::RunResult result = start(id);
    EXPECT_EQ(result.exit_code, 2) << result.standard_error;
    EXPECT_NE(result.standard_error.find("invalid agent id"), std::string::npos)
        << result.standard_error;
    // The refusal must come before any directory is made, or a half-built perch would stay behind.
    EXPECT_FALSE(rook_test::exists(sandbox.rookery() / id));
}

TEST_F(LiveAgent, StopAllEndsEveryLoop) {
    start("first");
    start("second");
    const std::optional<platform::ProcessId> first = wrapper_pid("first");
    const std::optional<platform::ProcessId> second = wrapper_pid("second");
    ASSERT_TRUE(first && second);
    // One command must end both loops; the pids were read beforehand so that each can be followed
    // separately.
    const process::RunResult stopped =
        rook_test::run_or_fail(sandbox.rook({"live", "stop", "--all"}));
    EXPECT_EQ(stopped.exit_code, 0) << stopped.standard_error;
    EXPECT_TRUE(gone_within(*first, 1s));
    EXPECT_TRUE(gone_within(*second, 1s));
}

TEST_F(LiveAgent, StartRefusesASecondLoopForTheSameAgent) {
    start("twice");
    // Run directly instead of through start(), which would record the same agent and its wrapper a
    // second time for TearDown.
    const process::RunResult again =
        rook_test::run_or_fail(sandbox.rook({"live", "start", "twice"}));
    EXPECT_EQ(again.exit_code, 1);
    EXPECT_NE(again.standard_error.find("already running"), std::string::npos)
        << again.standard_error;
}

TEST_F(LiveAgent, LoopEndsByItselfWhenItsPerchDisappears) {
    start("vanish");
    const std::optional<platform::ProcessId> pid = wrapper_pid("vanish");
    ASSERT_TRUE(pid);
    // This removes info.json too, so the pid had to be read first. The copy kept by start() still
    // lets TearDown find the loop if it fails to end.
    fs::remove_all(sandbox.rookery() / "vanish");
    // Nothing has signalled the loop or asked it to stop; it has to notice the missing perch
    // itself.
    EXPECT_TRUE(gone_within(*pid, 5s));
}

// A recorded pid that now belongs to another process must never be signalled.
TEST_F(LiveAgent, StopLeavesAnUnrelatedProcessAlone) {
    // Made by hand, not through start(), so TearDown has no record of this agent and neither stops
    // nor kills anything for it.
    fs::create_directories(sandbox.rookery() / "reused");
    // The recorded pid is this test's own: certainly running, but not a wrapper for "reused".
    // Going by the pid alone, a stop would signal the test run itself.
    rook_test::write_file(sandbox.rookery() / "reused" / "info.json",
                          R"({"rook_id":"reused","wrapper_pid":)" +
                              std::to_string(platform::this_process_id()) + "}");
    const process::RunResult stopped =
        rook_test::run_or_fail(sandbox.rook({"live", "stop", "reused"}));
    // The mismatch counts as an agent that is not running, which is reported but is not an error.
    EXPECT_EQ(stopped.exit_code, 0);
    EXPECT_NE(stopped.standard_error.find("not running"), std::string::npos)
        << stopped.standard_error;
}

}  // namespace
