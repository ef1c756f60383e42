/*
 * Checks what a perch keeps on disk (queued messages, the info record, the ready marker) and the
 * decision whether another listener holds it. The PerchStore tests build a perch step by step with
 * the rook functions, calling lay_out first. The HoldingListener cases start from a complete perch
 * recorded for a live child, then take away the marker or replace the record.
 */
#include <gtest/gtest.h>

#include <climits>

#include "platform/this_process.hpp"
#include "rook/rookery.hpp"
#include "rook_children.hpp"
#include "rook_sandbox.hpp"
#include "support/live_child.hpp"

namespace {

namespace fs = std::filesystem;

class PerchStore : public testing::Test {
protected:
    rook_test::Sandbox sandbox;
    // Must stay below sandbox: members are initialised in declaration order, and this path is
    // derived from the sandbox's rookery.
    rook::Perch perch = rook::perch_in(sandbox.rookery(), "inbox-preserve-test");

    void queue(const char* name, const char* body) const {
        rook_test::write_file(perch.inbox() / name, body);
    }
};

TEST_F(PerchStore, LayOutCreatesTheRookeryAndKeepsQueuedMessages) {
    ASSERT_TRUE(rook::lay_out(perch));
    EXPECT_TRUE(fs::is_directory(perch.inbox()));
    queue("foo.msg", "hello from foo");
    // Laying out a perch that already exists must leave its inbox as it was.
    ASSERT_TRUE(rook::lay_out(perch));
    EXPECT_EQ(rook_test::read_file(perch.inbox() / "foo.msg"), "hello from foo");
}

TEST_F(PerchStore, InfoRoundTripsAndMissingOrMalformedInfoIsAnError) {
    ASSERT_TRUE(rook::lay_out(perch));
    // The directories exist by now but no record does, which must be an error and not a blank
    // record.
    EXPECT_FALSE(rook::read_info(perch));
    rook_test::write_file(perch.info_file(), "{\"pid\":");
    const auto malformed = rook::read_info(perch);
    ASSERT_FALSE(malformed);
    // Which of the rookery's records is at fault.
    EXPECT_NE(malformed.error().message.find(perch.info_file().filename().string()),
              std::string::npos)
        << malformed.error().message;
    EXPECT_NE(malformed.error().message.find(perch.dir.filename().string()), std::string::npos)
        << malformed.error().message;

    const rook::InfoRecord info{"inbox-preserve-test", "t", "listen", 12, "", "listener", {}};
    ASSERT_TRUE(rook::write_info(perch, info));
    const auto read = rook::read_info(perch);
    ASSERT_TRUE(read);
    EXPECT_EQ(read.value(), info);
}

TEST_F(PerchStore, ReadyMarkerComesAndGoes) {
    ASSERT_TRUE(rook::lay_out(perch));
    EXPECT_FALSE(rook::is_ready(perch));
    ASSERT_TRUE(rook::mark_ready(perch));
    EXPECT_TRUE(rook::is_ready(perch));
    rook::clear_ready(perch);
    EXPECT_FALSE(rook::is_ready(perch));
    // This second call finds no marker and must still return normally.
    rook::clear_ready(perch);
}

struct HolderCase {
    const char* name;
    bool ready;
    std::string info;  // "{PID}" stands for the recorded pid
    bool held;
    friend void PrintTo(const HolderCase& c, std::ostream* out) { *out << c.name; }
};

class HoldingListener : public testing::TestWithParam<HolderCase> {};

// A sleeping child of this test stands for another running listener.
TEST_P(HoldingListener, NeedsReadyAndAnotherRunningProcess) {
    const rook_test::Sandbox sandbox;
    const rook_test::Program sleeper = rook_test::sleeper();
    // Lives until the end of the test, so its pid still names a running process when
    // holding_listener looks.
    const support::LiveChild listener(sleeper.path, sleeper.arguments);
    const platform::ProcessId other = listener.pid();
    const rook::Perch perch{sandbox.make_perch("dup-bypass-test", other)};
    if (!GetParam().ready) {
        fs::remove(perch.ready_file());
    }
    // An empty info keeps the record from make_perch, which names the child; other text replaces
    // the whole file as it stands.
    if (!GetParam().info.empty()) {
        rook_test::write_file(perch.info_file(), GetParam().info);
    }
    const std::optional<platform::ProcessId> holder =
        rook::holding_listener(perch, platform::this_process_id());
    EXPECT_EQ(holder.has_value(), GetParam().held);
    if (holder) {
        EXPECT_EQ(*holder, other);
    }
}

// Only the first case leaves both marker and record intact. INT_MAX is taken as a pid that no
// process has. Pid 0 needs its own case because kill() on POSIX systems reads it as the caller's
// process group, so probing it with a signal would succeed although it names no listener.
INSTANTIATE_TEST_SUITE_P(
    Perches, HoldingListener,
    testing::Values(
        HolderCase{"ready_and_running", true, "", true}, HolderCase{"not_ready", false, "", false},
        HolderCase{"own_pid", true,
                   R"({"pid":)" + std::to_string(platform::this_process_id()) + "}", false},
        HolderCase{"ended_pid", true, R"({"pid":)" + std::to_string(INT_MAX) + "}", false},
        HolderCase{"no_pid", true, R"({"rook_id":"x"})", false},
        HolderCase{"malformed", true, "NOT JSON", false},
        HolderCase{"group_pid", true, R"({"pid":0})", false}),
    [](const testing::TestParamInfo<HolderCase>& info) { return info.param.name; });

}  // namespace
