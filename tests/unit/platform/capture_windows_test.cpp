/*
 * Runs platform::capture on real Windows child processes and checks what ends a capture: the
 * child's own end, a deadline, an output limit or a raised stop event. Tests start a child with
 * start(), which keeps it in started_; capture() then gathers its bytes in output_ and error_ and
 * counts in ends_asked_ how often the capture asked for the child to be ended. The group tests
 * also check which processes go down when a group is killed or dropped. They read a grandchild's
 * pid from output_, so a capture has to run before the pid is used.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/capture.hpp"
#include "platform/child_control.hpp"
#include "platform/child_exit.hpp"
#include "platform/handle_windows.hpp"
#include "platform/process_group.hpp"
#include "platform/spawn.hpp"
#include "platform/wake_event.hpp"
#include "windows_child_fixture.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using platform::windows::UniqueHandle;
using windows_child::request;

// A started child, killed and reaped whatever the test does.
class CaptureTest : public ::testing::Test {
protected:
    // Throws where a test would assert, because the ASSERT macros work only in functions returning
    // void. The reference returned is to started_ itself, so a second call replaces the child the
    // first one handed out.
    platform::Spawned& start(platform::SpawnRequest request) {
        platform::SystemResult<platform::Spawned> started = platform::spawn(request);
        if (!started) {
            throw std::runtime_error(started.error().message());
        }
        started_ = std::move(started).value();
        return started_;
    }

    // The group is killed first, to take along what the child has started. The child is then
    // killed by itself as well, because one started without a group of its own is not reached
    // through the group.
    void TearDown() override {
        started_.group.kill();
        platform::kill_child(started_.child);
        platform::reap(started_.child);
    }

    // Reads with these bounds and the stop event, if any, until the capture ends.
    platform::CaptureOutcome capture(platform::CaptureBounds bounds,
                                     const platform::WakeEvent* stop = nullptr) {
        const platform::SystemResult<platform::ChildExit> exit =
            platform::ChildExit::watch(started_.child);
        EXPECT_TRUE(exit);
        const platform::CaptureSources sources{started_.output, started_.error, *exit, stop};
        return platform::capture(
            sources, bounds,
            [this](platform::CapturedStream stream, std::string_view piece) {
                (stream == platform::CapturedStream::output ? output_ : error_) += piece;
                // A piece can end in the middle of a number, so the stop is raised only once a
                // whole line has arrived. The newline stays in output_, so later pieces raise the
                // event again while stop_at_line_ is set.
                if (stop_at_line_ != nullptr && output_.find('\n') != std::string::npos) {
                    stop_at_line_->raise();
                }
            },
            [this] {
                // The capture only asks for the end; the killing happens here. The count tells the
                // cases apart: 1 after a deadline or too much output, 0 when the child ends by
                // itself or a stop is raised.
                ++ends_asked_;
                platform::kill_child(started_.child);
            });
    }

    platform::Spawned started_;
    std::string output_;
    std::string error_;
    int ends_asked_ = 0;
    const platform::WakeEvent* stop_at_line_ = nullptr;
};

TEST_F(CaptureTest, ReadsOutputAndErrorApartUntilTheChildEnds) {
    start(request({"both"}));
    const platform::CaptureOutcome outcome = capture({Clock::now() + 20s, 1 << 20});
    EXPECT_EQ(output_, "to output");
    EXPECT_EQ(error_, "to error");
    EXPECT_FALSE(outcome.timed_out || outcome.interrupted || outcome.failure);
    EXPECT_FALSE(outcome.streams_left_open);
    EXPECT_EQ(ends_asked_, 0);
}

TEST_F(CaptureTest, ADeadlineEndsAChildThatNeverEnds) {
    start(request({"sleep"}));
    const auto begun = Clock::now();
    const platform::CaptureOutcome outcome = capture({begun + 300ms, 1 << 20});
    EXPECT_TRUE(outcome.timed_out);
    EXPECT_EQ(ends_asked_, 1);
    EXPECT_LT(Clock::now() - begun, 10s);
    // The child would have slept on, so 137 is the code left by the kill in the capture's
    // callback.
    EXPECT_EQ(platform::reap(started_.child).exit_code, 137);
}

TEST_F(CaptureTest, OutputPastTheLimitEndsTheChildAndTheReading) {
    start(request({"flood"}));
    const platform::CaptureOutcome outcome = capture({Clock::now() + 20s, 100'000});
    EXPECT_EQ(outcome.over_output_limit, platform::CapturedStream::output);
    EXPECT_EQ(ends_asked_, 1);
    // The last piece may carry output_ past the 100,000 bytes allowed, so the test only asks that
    // it stays below 1 << 20, which is 1,048,576.
    EXPECT_LT(output_.size(), 1u << 20);
}

TEST_F(CaptureTest, ARaisedStopEndsTheReadingAtOnce) {
    start(request({"sleep"}));
    platform::SystemResult<platform::WakeEvent> stop = platform::WakeEvent::create();
    ASSERT_TRUE(stop);
    // Raised before the capture starts, so the event has to stay raised until someone looks;
    // raising it twice must change nothing.
    stop->raise();
    stop->raise();
    const platform::CaptureOutcome outcome = capture({Clock::now() + 20s, 1 << 20}, &*stop);
    EXPECT_TRUE(outcome.interrupted);
    // A stop ends only the reading. The child is still asleep here, and TearDown ends it.
    EXPECT_EQ(ends_asked_, 0);
}

// The grandchild keeps the pipes open: the capture ends a short while after the
// child, saying so.
TEST_F(CaptureTest, KillingTheGroupTakesTheGrandchildWithIt) {
    platform::SpawnRequest grouped = request({"grandchild"});
    grouped.grouping = platform::Grouping::own_group;
    start(grouped);
    platform::SystemResult<platform::WakeEvent> line = platform::WakeEvent::create();
    ASSERT_TRUE(line);
    stop_at_line_ = &*line;
    ASSERT_TRUE(capture({Clock::now() + 20s, 1 << 20}, &*line).interrupted);
    const auto grandchild_pid = static_cast<DWORD>(std::stoul(output_));
    // Opened while the grandchild still runs: the open handle keeps its pid from being reused and
    // lets the exit code be read after its end.
    const UniqueHandle grandchild(
        OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, grandchild_pid));
    ASSERT_TRUE(grandchild);
    // A wait of zero that times out shows the grandchild alive, so its end further down can be put
    // down to the group's kill.
    ASSERT_EQ(WaitForSingleObject(grandchild.get(), 0), WAIT_TIMEOUT);

    started_.group.kill();
    ASSERT_EQ(WaitForSingleObject(grandchild.get(), 10'000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(grandchild.get(), &code);
    EXPECT_EQ(code, 137u);
    EXPECT_EQ(platform::reap(started_.child).exit_code, 137);
}

// A child asked to end with this process is held in the same way, in a group of its
// own although it stays in this process's console group.
TEST_F(CaptureTest, AGroupEndsWithItsOwnerButANewSessionIsLetGo) {
    struct Row {
        platform::Grouping grouping;
        bool ends_with_this_process;
        bool ends_with_group;
    };
    for (const Row row : {Row{platform::Grouping::own_group, false, true},
                          Row{platform::Grouping::new_session, false, false},
                          Row{platform::Grouping::same_group, true, true}}) {
        platform::SpawnRequest grouped = request({"sleep"});
        grouped.grouping = row.grouping;
        grouped.ends_with_this_process = row.ends_with_this_process;
        platform::Spawned& child = start(grouped);
        // Every row comes with a group, even same_group, because that row also sets
        // ends_with_this_process. The plain request in the next test gets none.
        ASSERT_TRUE(child.group);
        // Assigning an empty group lets go of the one held. The child must then end within 500 ms,
        // except in the new_session row, which waits the full time and finds it running.
        child.group = platform::ChildGroup();
        const DWORD waited = WaitForSingleObject(child.child.native(), 500);
        EXPECT_EQ(waited, row.ends_with_group ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
        // Ends this row's child before the next start() overwrites started_; the new_session child
        // is still asleep at this point.
        TearDown();
    }
}

TEST_F(CaptureTest, AChildInThisProcesssGroupHasNoGroupOfItsOwn) {
    EXPECT_FALSE(start(request({"sleep"})).group);
}

TEST_F(CaptureTest, ReadingEndsShortlyAfterTheChildWhenAGrandchildHoldsThePipes) {
    start(request({"grandchild"}));
    platform::ChildHandle& child = started_.child;
    std::string pid_line;
    // The child sleeps after starting the grandchild; once it is killed, the capture
    // must not wait for the grandchild, which still holds the pipes.
    platform::SystemResult<platform::WakeEvent> line = platform::WakeEvent::create();
    ASSERT_TRUE(line);
    stop_at_line_ = &*line;
    ASSERT_TRUE(capture({Clock::now() + 20s, 1 << 20}, &*line).interrupted);
    stop_at_line_ = nullptr;
    const UniqueHandle grandchild(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE,
                                              static_cast<DWORD>(std::stoul(output_))));
    platform::kill_child(child);
    const auto begun = Clock::now();
    const platform::CaptureOutcome outcome = capture({Clock::now() + 20s, 1 << 20});
    // The limit of 5 s lies well under the capture's own 20 s, so a capture that ran on to its
    // deadline would fail here.
    EXPECT_LT(Clock::now() - begun, 5s);
    EXPECT_TRUE(outcome.streams_left_open);
    if (grandchild) {
        // This child was started without a group, so nothing in TearDown reaches the grandchild,
        // and the test has to end it.
        TerminateProcess(grandchild.get(), 1);
        WaitForSingleObject(grandchild.get(), 10'000);
    }
}

}  // namespace
