/*
 * Runs the list and whoami commands in-process against a sandboxed rookery and checks exit codes
 * and both output streams. Whether a perch counts as online depends on the pid in its record, so
 * the fixture makes online perches with the pid of a live child and offline ones with a pid that
 * no process has. The survey of the rookery is also tested directly, with nested perches and
 * entries that are no perches mixed in.
 */
#include <gtest/gtest.h>

#include <climits>

#include "invocation_fixture.hpp"
#include "rook/listing.hpp"
#include "rook_children.hpp"
#include "support/live_child.hpp"

namespace {

namespace fs = std::filesystem;

// The invocation takes its paths from the sandbox, so the sandbox has to be declared first. The
// child lives as long as the fixture, which keeps its pid valid through the whole test body.
class Listing : public testing::Test {
protected:
    rook_test::Sandbox sandbox;
    rook_test::Captured captured;
    rook::Invocation invocation = rook_test::invocation_in(sandbox);

    // A sleeping child of this test stands for a running listener.
    support::LiveChild listener{rook_test::sleeper().path, rook_test::sleeper().arguments};
    void online(const char* id) const { sandbox.make_perch(id, listener.pid()); }
    // INT_MAX is a valid pid value, so the record is well formed, but no process runs under it.
    void offline(const char* id) const { sandbox.make_perch(id, INT_MAX); }
};

TEST_F(Listing, EmptyRookeryGivesTheHintAndSucceeds) {
    EXPECT_EQ(rook::run_list({}, invocation, captured.io()), rook::exit_code::ok);
    EXPECT_EQ(captured.out.str(), "");
    // The hint goes to standard error, so a program reading standard output sees an empty list and
    // not a sentence.
    EXPECT_EQ(captured.err.str(), std::string(rook::no_online_listeners_hint) + "\n");
}

TEST_F(Listing, ShowsOnlineByDefaultAndOfflineOnRequest) {
    online("alpha");
    offline("beta");
    EXPECT_EQ(rook::run_list({}, invocation, captured.io()), rook::exit_code::ok);
    EXPECT_EQ(captured.out.str(), "ONLINE:alpha\n");
    EXPECT_EQ(captured.err.str(), "");

    // The streams keep what was written, so each further run gets its own Captured; otherwise the
    // first listing would be part of the second comparison.
    rook_test::Captured all;
    rook::run_list({.all = true}, invocation, all.io());
    EXPECT_EQ(all.out.str(), "ONLINE:alpha\nOFFLINE:beta\n");

    rook_test::Captured offline_only;
    rook::run_list({.offline = true}, invocation, offline_only.io());
    EXPECT_EQ(offline_only.out.str(), "OFFLINE:beta\n");
}

TEST_F(Listing, SurveyIncludesNestedPerchesAndSkipsStrangeEntries) {
    online("agent");
    // A perch below another one's nested directory is listed by its own name. It has no info.json,
    // so it counts as offline with an empty session.
    fs::create_directories(sandbox.rookery() / "agent" / "nested" / "agent-psyche" / "inbox");
    fs::create_directories(sandbox.rookery() / "with space");
    rook_test::write_file(sandbox.rookery() / "stray-file", "");
    // Where the system makes links: MinGW's library makes none on Windows.
    std::error_code no_links;
    fs::create_directory_symlink(sandbox.home(), sandbox.rookery() / "link", no_links);
    fs::create_directories(sandbox.rookery() / "broken");
    // A record that cannot be parsed does not hide the perch: it is listed as offline with no
    // session.
    rook_test::write_file(sandbox.rookery() / "broken" / "info.json", "x");

    const std::vector<rook::PerchSummary> perches = rook::survey_rookery(sandbox.rookery());
    // Comparing vectors makes the order part of the expectation. The name with a space, the plain
    // file and the link must be missing.
    const std::vector<rook::PerchSummary> expected{
        {"agent", true, "test"}, {"agent-psyche", false, ""}, {"broken", false, ""}};
    EXPECT_EQ(perches, expected);
}

TEST_F(Listing, WhoamiNeedsASessionId) {
    // A perch is online here, so the failure comes from the missing session id and not from an
    // empty rookery.
    online("alpha");
    EXPECT_EQ(rook::run_whoami(invocation, captured.io()), rook::exit_code::failure);
    EXPECT_NE(captured.err.str().find("ROOK_SESSION_ID"), std::string::npos) << captured.err.str();
}

TEST_F(Listing, WhoamiNamesTheOnlinePerchOfThisSession) {
    online("alpha");
    offline("beta");
    // This is the session that make_perch records, as the survey test shows with its "test" for an
    // online perch.
    invocation.environment.session_id = "test";
    EXPECT_EQ(rook::run_whoami(invocation, captured.io()), rook::exit_code::ok);
    EXPECT_EQ(captured.out.str(), "alpha\n");

    rook_test::Captured other;
    invocation.environment.session_id = "another";
    EXPECT_EQ(rook::run_whoami(invocation, other.io()), rook::exit_code::failure);
    EXPECT_EQ(other.out.str(), "");
}

}  // namespace
