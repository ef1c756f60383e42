// `poll` run as rook.exe: the duplicate guard, the handoff roles, listening and
// delivery.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "e2e_poll_fixture.hpp"
#include "platform/this_process.hpp"
#include "rook/process_probe.hpp"
#include "rook_sandbox.hpp"
#include "support/support.hpp"

namespace {

using namespace rook_test;
using support::contains;
using support::eventually;

TEST(DuplicateGuard, RefusesAHeldPerchUnlessHandoffChild) {
    const rook_test::Sandbox control;
    control.make_perch("dup-bypass-test", platform::this_process_id());
    const process::RunResult refused =
        rook_test::run_or_fail(control.rook(poll_args("dup-bypass-test", "1")));
    EXPECT_TRUE(contains(refused.standard_error, "DUPLICATE:dup-bypass-test"))
        << refused.standard_error;
    EXPECT_TRUE(contains(refused.standard_error, std::to_string(platform::this_process_id())))
        << refused.standard_error;
    EXPECT_EQ(refused.exit_code, 1);

    const rook_test::Sandbox fix;
    fix.make_perch("dup-bypass-test", platform::this_process_id());
    const process::RunResult bypassed = rook_test::run_or_fail(
        fix.rook(poll_args("dup-bypass-test", "1")).set_env("ROOK_HANDOFF_CHILD", "1"));
    EXPECT_FALSE(contains(bypassed.standard_error, "DUPLICATE:")) << bypassed.standard_error;
    EXPECT_EQ(bypassed.exit_code, 0) << bypassed.standard_error;
}

TEST(HandoffChild, LeavesQueuedMessagesWhereTheyAre) {
    const rook_test::Sandbox sandbox;
    const fs::path perch = sandbox.make_perch("inbox-preserve-test", platform::this_process_id());
    rook_test::write_file(perch / "inbox" / "foo.msg", "hello from foo");
    rook_test::write_file(perch / "inbox" / "bar.msg", "hello from bar");
    const process::RunResult result = rook_test::run_or_fail(
        sandbox.rook(poll_args("inbox-preserve-test", "1")).set_env("ROOK_HANDOFF_CHILD", "1"));
    EXPECT_NE(result.exit_code, 1) << result.standard_error;
    EXPECT_EQ(rook_test::read_file(perch / "inbox" / "foo.msg"), "hello from foo");
    EXPECT_EQ(rook_test::read_file(perch / "inbox" / "bar.msg"), "hello from bar");
    EXPECT_FALSE(contains(result.standard_output, "hello from")) << result.standard_output;
}

// One role that a poll can have when a newer copy exists. The variable named here is set to "1",
// and the run must end with the given exit code and a line made of the marker followed by the
// agent id.
struct HandoffRoleCase {
    const char* name;
    const char* marker_variable;
    bool perch_held;  // a handoff child takes over a held perch; a wrapped poll would be refused
    int exit_code;
    const char* marker;
    // Lets GoogleTest print the case name in failures instead of the raw bytes of the struct.
    friend void PrintTo(const HandoffRoleCase& c, std::ostream* out) { *out << c.name; }
};

class PollHandoffRole : public testing::TestWithParam<HandoffRoleCase> {};

TEST_P(PollHandoffRole, DefersWithoutRelaying) {
    const rook_test::Sandbox sandbox;
    sandbox.write_manifest_for(sandbox.stage_copy().parent_path());
    if (GetParam().perch_held) {
        sandbox.make_perch("fix-d-defer-test", platform::this_process_id());
    }
    const process::RunResult result =
        rook_test::run_or_fail(sandbox
                                   .rook({"poll", "fix-d-defer-test", "listen", "--once",
                                          "--psyche", "--pulse-interval", "10"})
                                   .set_env(GetParam().marker_variable, "1")
                                   .set_env("BIX_TRAMPOLINE_GUARD", "1"));
    EXPECT_EQ(result.exit_code, GetParam().exit_code) << result.standard_error;
    EXPECT_TRUE(
        contains(result.standard_error, std::string(GetParam().marker) + "fix-d-defer-test"))
        << result.standard_error;
    EXPECT_FALSE(contains(result.standard_error, "HANDOFF:fix-d-defer-test target="))
        << result.standard_error;
}

// With ROOK_HANDOFF_CHILD the poll exits with 42 and prints "HANDOFF_BUBBLE:fix-d-defer-test";
// with ROOK_UNDER_WRAPPER it exits with 2 and prints "HANDOFF_DEFER:fix-d-defer-test".
INSTANTIATE_TEST_SUITE_P(
    Roles, PollHandoffRole,
    testing::Values(
        HandoffRoleCase{"handoff_child_bubbles", "ROOK_HANDOFF_CHILD", true, 42, "HANDOFF_BUBBLE:"},
        HandoffRoleCase{"under_wrapper_defers", "ROOK_UNDER_WRAPPER", false, 2, "HANDOFF_DEFER:"}),
    [](const testing::TestParamInfo<HandoffRoleCase>& info) { return info.param.name; });

TEST(PollHandoff, ChainRootRelaysToTheNewerCopy) {
    const rook_test::Sandbox sandbox;
    const fs::path copy = sandbox.stage_copy();
    sandbox.write_manifest_for(copy.parent_path());
    // Only the start-up trampoline is switched off. No role variable is set, so this poll is the
    // root of the chain and starts the copy as its child.
    const process::RunResult result = rook_test::run_or_fail(
        sandbox.rook(poll_args("relay-test", "1")).set_env("BIX_TRAMPOLINE_GUARD", "1"));
    EXPECT_TRUE(contains(result.standard_error, "HANDOFF:relay-test target=" + copy.string()))
        << result.standard_error;
    // The pulse line comes from the child, so finding it here shows that the child's output
    // reaches the root's caller.
    EXPECT_TRUE(contains(result.standard_output, "PULSE_TRIGGER")) << result.standard_output;
    EXPECT_EQ(result.exit_code, 0) << result.standard_error;
    // The copy listened as a handoff child, so it is the one recorded in the perch.
    EXPECT_TRUE(rook_test::exists(sandbox.rookery() / "relay-test" / "info.json"));
}

TEST(Poll, UnderWrapperWithoutHandoffEndsOnItsPulse) {
    // No manifest is written, so there is no newer copy to defer to, and the wrapper variable
    // alone must not change how a poll runs.
    const rook_test::Sandbox sandbox;
    const process::RunResult result =
        rook_test::run_or_fail(sandbox
                                   .rook({"poll", "under-wrap-no-handoff-test", "listen", "--once",
                                          "--psyche", "--pulse-interval", "1"})
                                   .set_env("ROOK_UNDER_WRAPPER", "1"));
    EXPECT_EQ(result.exit_code, 0) << result.standard_error;
    EXPECT_EQ(result.standard_output, "PULSE_TRIGGER\n");
    EXPECT_FALSE(contains(result.standard_error, "HANDOFF_DEFER:")) << result.standard_error;
    const fs::path perch = sandbox.rookery() / "under-wrap-no-handoff-test";
    // The inbox outlives the poll so that later messages have a place to go, while the ready file
    // lasts only as long as the listening.
    EXPECT_TRUE(rook_test::exists(perch / "inbox"));
    EXPECT_FALSE(rook_test::exists(perch / "ready"));
}

TEST_F(Listening, DeliversANewMessageAsOneLineAndKeepsOldOnes) {
    fs::create_directories(perch / "inbox");
    // Put in place before the poll starts, so it belongs to the queue that must be left alone.
    rook_test::write_file(perch / "inbox" / "old.msg", "already here");
    BackgroundRun poll(sandbox.rook(poll_args("listen-test", "20")));
    ASSERT_TRUE(wait_until_ready());
    // Written outside the inbox and then renamed into it, so the listener sees the file appear
    // complete and cannot read half a message.
    rook_test::write_file(sandbox.home() / "new.msg", "hello\nworld");
    fs::rename(sandbox.home() / "new.msg", perch / "inbox" / "new.msg");
    const process::RunResult result = poll.finish();

    EXPECT_EQ(result.exit_code, 0) << result.standard_error;
    // The body holds a line break itself, but JSON writes it as an escape, so the only real
    // newline is the one that ends the record.
    ASSERT_EQ(std::count(result.standard_output.begin(), result.standard_output.end(), '\n'), 1)
        << result.standard_output;
    const nlohmann::json line = nlohmann::json::parse(result.standard_output);
    EXPECT_EQ(line["file"], "new.msg");
    EXPECT_EQ(line["body"], "hello\nworld");
    // The old message stays in the inbox, while the delivered one is found under `delivered` with
    // its content unchanged.
    EXPECT_EQ(rook_test::read_file(perch / "inbox" / "old.msg"), "already here");
    EXPECT_EQ(rook_test::read_file(perch / "delivered" / "new.msg"), "hello\nworld");
    EXPECT_FALSE(rook_test::exists(perch / "ready"));
}

TEST_F(Listening, EndsWhenItsInboxIsRemoved) {
    BackgroundRun poll(sandbox.rook({"poll", "listen-test"}));
    ASSERT_TRUE(wait_until_ready());
    // Only the inbox goes; the perch around it stays. The poll has to end with an error instead of
    // waiting on a directory that no longer exists.
    fs::remove_all(perch / "inbox");
    const process::RunResult result = poll.finish();
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_FALSE(result.timed_out);
    EXPECT_TRUE(contains(result.standard_error, "disappeared")) << result.standard_error;
}

TEST_F(Listening, WhoamiFindsThePerchOfItsSession) {
    BackgroundRun poll(
        sandbox.rook(poll_args("listen-test", "20")).set_env("ROOK_SESSION_ID", "s-42"));
    ASSERT_TRUE(wait_until_ready());
    // Both queries run while the poll is still listening, because they are about a live perch.
    // whoami gets the same session id as the poll and must answer with its agent id.
    const process::RunResult mine =
        rook_test::run_or_fail(sandbox.rook({"whoami"}).set_env("ROOK_SESSION_ID", "s-42"));
    const process::RunResult listed = rook_test::run_or_fail(sandbox.rook({"list"}));
    // Ends the poll through a delivery, well before its pulse is due.
    rook_test::write_file(perch / "inbox" / "done.msg", "done");
    const process::RunResult result = poll.finish();

    EXPECT_EQ(mine.exit_code, 0) << mine.standard_error;
    EXPECT_EQ(mine.standard_output, "listen-test\n");
    EXPECT_EQ(listed.standard_output, "ONLINE:listen-test\n");
    EXPECT_EQ(result.exit_code, 0);
}

}  // namespace
