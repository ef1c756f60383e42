/*
 * Runs an InboxWatch on a real directory and checks which event it gives: a new message, a timeout
 * or the loss of the inbox. Files present when the watch opens are not reported, so the order of
 * opening and writing decides what each test sees.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "rook/inbox_watch.hpp"
#include "rook_sandbox.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class InboxWatching : public testing::Test {
protected:
    rook_test::Sandbox sandbox;
    fs::path inbox = sandbox.home() / "inbox";

    void SetUp() override { fs::create_directories(inbox); }

    // Turns a duration into the deadline that next takes, so the time counts from this call and
    // not from when the watch was opened.
    static rook::InboxEvent next_within(rook::InboxWatch& watch, std::chrono::milliseconds limit) {
        return watch.next(std::chrono::steady_clock::now() + limit);
    }

    rook::InboxWatch open() const {
        auto watch = rook::InboxWatch::open(inbox);
        // Throws because the fatal ASSERT macros work only in functions returning void; the test
        // framework reports the exception as a failure.
        if (!watch) {
            throw std::runtime_error(watch.error().message);
        }
        return std::move(watch).value();
    }
};

TEST_F(InboxWatching, FilesPresentAtOpenAreNotNew) {
    rook_test::write_file(inbox / "old.msg", "old");
    rook::InboxWatch watch = open();
    // The file changes after opening, but its name was already known, so no event may follow.
    rook_test::write_file(inbox / "old.msg", "rewritten");
    EXPECT_TRUE(std::holds_alternative<rook::TimedOut>(next_within(watch, 300ms)));
}

TEST_F(InboxWatching, ReportsANewFileOnceAndSkipsTemporaries) {
    rook::InboxWatch watch = open();
    // If the dotted name were reported, one of the two next calls below would return it and fail.
    rook_test::write_file(inbox / ".partial", "tmp");
    rook_test::write_file(inbox / "new.msg", "hello");
    const rook::InboxEvent event = next_within(watch, 5s);
    ASSERT_TRUE(std::holds_alternative<rook::NewMessage>(event));
    EXPECT_EQ(std::get<rook::NewMessage>(event).file, inbox / "new.msg");
    EXPECT_TRUE(std::holds_alternative<rook::TimedOut>(next_within(watch, 300ms)));
}

TEST_F(InboxWatching, ReportsAFileRenamedIn) {
    rook::InboxWatch watch = open();
    rook_test::write_file(sandbox.home() / "staged.msg", "hi");
    // The rename brings in a finished file without any write inside the inbox, so watching for
    // writes alone would miss it.
    fs::rename(sandbox.home() / "staged.msg", inbox / "moved.msg");
    const rook::InboxEvent event = next_within(watch, 5s);
    ASSERT_TRUE(std::holds_alternative<rook::NewMessage>(event));
    EXPECT_EQ(std::get<rook::NewMessage>(event).file, inbox / "moved.msg");
}

TEST_F(InboxWatching, EndsWhenTheInboxIsRemoved) {
    rook::InboxWatch watch = open();
    fs::remove_all(inbox);
    EXPECT_TRUE(std::holds_alternative<rook::InboxGone>(next_within(watch, 5s)));
}

TEST_F(InboxWatching, OpeningAMissingInboxIsAnError) {
    EXPECT_FALSE(rook::InboxWatch::open(sandbox.home() / "missing"));
}

}  // namespace
