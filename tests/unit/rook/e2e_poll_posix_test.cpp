// `poll` as rook.exe and POSIX signals: a chain root that passes a termination on to
// its child and a shell script's exit code back, a listener that a SIGTERM ends.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e_poll_fixture.hpp"
#include "platform/process_facts.hpp"
#include "platform/this_process.hpp"
#include "rook/process_probe.hpp"

namespace {

using namespace rook_test;
using support::contains;
using support::eventually;

TEST(PollHandoff, ChainRootPassesOnTheChildsExitCode) {
    const rook_test::Sandbox sandbox;
    const fs::path install = sandbox.home() / "install";
    fs::create_directories(install);
    rook_test::write_file(install / "rook.exe",
                          "#!/bin/sh\necho \"child=$ROOK_HANDOFF_CHILD $*\"\nexit 7\n");
    fs::permissions(install / "rook.exe", fs::perms::owner_all);
    sandbox.write_manifest_for(install);
    const process::RunResult result = rook_test::run_or_fail(
        sandbox.rook(poll_args("relay-test", "1")).set_env("BIX_TRAMPOLINE_GUARD", "1"));
    EXPECT_EQ(result.standard_output, "child=1 poll relay-test listen --once --pulse-interval 1\n");
    EXPECT_EQ(result.exit_code, 7);
}

// Signals `pid` only when it is a rook poll other than this test process.
bool terminate_poll(platform::ProcessId pid, int signal) {
    const std::vector<std::string> command = rook::command_line_of(pid);
    if (pid == platform::this_process_id() || command.size() < 2 || command[1] != "poll") {
        return false;
    }
    return ::kill(pid, signal) == 0;
}

class ChainRootTermination : public testing::TestWithParam<int> {};

// SIGTERM or SIGINT to the root alone: it asks its child to end and stands for it.
TEST_P(ChainRootTermination, ChainRootPassesTerminationOnToItsChild) {
    const rook_test::Sandbox sandbox;
    sandbox.write_manifest_for(sandbox.stage_copy().parent_path());
    const fs::path perch = sandbox.rookery() / "relay-test";
    BackgroundRun root(sandbox.rook({"poll", "relay-test"}).set_env("BIX_TRAMPOLINE_GUARD", "1"));
    ASSERT_TRUE(eventually([&] { return rook_test::exists(perch / "ready"); }));
    const nlohmann::json info = nlohmann::json::parse(rook_test::read_file(perch / "info.json"));
    const platform::ProcessId child = info["pid"].get<platform::ProcessId>();
    // Only a relaying root may be signalled; anything else could be this test itself.
    const bool relayed = terminate_poll(platform::parent_of(child).value_or(-1), GetParam());
    if (!relayed) {
        terminate_poll(child, SIGTERM);
    }
    const process::RunResult result = root.finish();

    ASSERT_TRUE(relayed) << "the poll ran without a relaying root";
    EXPECT_EQ(result.exit_code, 128 + SIGTERM) << result.standard_error;
    EXPECT_FALSE(result.timed_out);
    EXPECT_FALSE(rook_test::exists(perch / "ready"));
}

INSTANTIATE_TEST_SUITE_P(PollHandoff, ChainRootTermination, testing::Values(SIGTERM, SIGINT),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTERM ? "sigterm" : "sigint");
                         });

TEST_F(Listening, TerminationReleasesTheClaimAndKeepsTheQueue) {
    fs::create_directories(perch / "inbox");
    rook_test::write_file(perch / "inbox" / "queued.msg", "keep");
    process::Command command = sandbox.rook({"poll", "listen-test"});
    BackgroundRun poll(command);
    ASSERT_TRUE(wait_until_ready());
    const nlohmann::json info = nlohmann::json::parse(rook_test::read_file(perch / "info.json"));
    ASSERT_TRUE(info["pid"].is_number_integer()) << info;
    EXPECT_TRUE(terminate_poll(info["pid"].get<platform::ProcessId>(), SIGTERM));
    const process::RunResult result = poll.finish();

    EXPECT_EQ(result.exit_code, 128 + SIGTERM) << result.standard_error;
    EXPECT_FALSE(result.timed_out);
    EXPECT_FALSE(rook_test::exists(perch / "ready"));
    EXPECT_EQ(rook_test::read_file(perch / "inbox" / "queued.msg"), "keep");
}

}  // namespace
