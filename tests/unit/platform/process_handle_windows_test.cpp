/*
 * Checks ProcessHandle on Windows against children run through WindowsChild, whose own view of the
 * child (its argv and exit code) confirms what the handle reports. Killing, waiting, confirming,
 * suspending and resuming must work, while ask_to_end and interrupt must fail and leave the child
 * alone. The last test ends a child by its pid, with no ProcessHandle at all.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/process_facts.hpp"
#include "platform/process_handle.hpp"
#include "windows_child.hpp"

namespace {

using namespace std::chrono_literals;
using platform::ProcessHandle;
using platform_test::sleep_a_minute;
using platform_test::unused_pid;
using platform_test::WindowsChild;


struct AbsentProcess {
    const char* name;
    platform::ProcessId pid;
};

class ProcessHandleOnNoProcess : public testing::TestWithParam<AbsentProcess> {};

INSTANTIATE_TEST_SUITE_P(Pids, ProcessHandleOnNoProcess,
                         testing::Values(AbsentProcess{"Zero", 0},
                                         AbsentProcess{"Unused", unused_pid}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(ProcessHandleOnNoProcess, DoesNotOpen) {
    // Both pids must be refused at the open itself, with the same portable error condition that
    // POSIX gives, so callers need no Windows case.
    const auto handle = ProcessHandle::open(GetParam().pid);
    ASSERT_FALSE(handle);
    EXPECT_EQ(handle.error().code, std::errc::no_such_process) << handle.error().message();
}

TEST(ProcessHandle, KillsAStartedChildAndSeesItEnd) {
    const WindowsChild sleeper(sleep_a_minute);
    auto handle = ProcessHandle::open(sleeper.pid());
    ASSERT_TRUE(handle) << handle.error().message();
    EXPECT_FALSE(handle->has_ended());
    const auto killed = handle->kill();
    ASSERT_TRUE(killed) << killed.error().message();
    EXPECT_TRUE(handle->ended_within(10s));
    // A kill shows as exit code 137, which is 128 + 9, the number a POSIX shell reports for a
    // process ended by SIGKILL.
    EXPECT_EQ(sleeper.exit_code_within(10'000), DWORD{137});
    EXPECT_FALSE(handle->kill()) << "an ended process took a request";
}

TEST(ProcessHandle, SeesAChildThatExitedAsEnded) {
    const WindowsChild ended({"exit", "7"});
    // The child may have exited before this open; WindowsChild still holds it, so its pid stays
    // valid.
    auto handle = ProcessHandle::open(ended.pid());
    ASSERT_TRUE(handle) << handle.error().message();
    EXPECT_TRUE(handle->ended_within(10s));
    // A limit of 0 is enough, since the handle has already seen the end.
    EXPECT_EQ(ended.exit_code_within(0), DWORD{7});
}

TEST(ProcessHandle, ConfirmsOnlyTheCommandLineMeant) {
    const WindowsChild sleeper(sleep_a_minute);
    auto handle = ProcessHandle::open(sleeper.pid());
    ASSERT_TRUE(handle) << handle.error().message();
    const auto is_the_sleeper = [&](const auto& seen) { return seen == sleeper.argv(); };
    EXPECT_TRUE(handle->confirm(is_the_sleeper));
    // The same live process with the condition turned round: confirm has to pass on the
    // predicate's refusal.
    EXPECT_FALSE(handle->confirm([&](const auto& seen) { return seen != sleeper.argv(); }));
    ASSERT_TRUE(handle->kill());
    ASSERT_TRUE(handle->ended_within(10s));
    EXPECT_FALSE(handle->confirm(is_the_sleeper)) << "an ended process was confirmed";
}

TEST(ProcessHandle, SuspendsUntilResumed) {
    // The time is in milliseconds and short on purpose: unsuspended, the child would be gone after
    // 300 ms, well inside the one second watched below. The suspension has to land before those
    // 300 ms are over.
    const WindowsChild sleeper({"sleep", "300"});
    auto handle = ProcessHandle::open(sleeper.pid());
    ASSERT_TRUE(handle) << handle.error().message();
    const auto suspended = handle->suspend();
    ASSERT_TRUE(suspended) << suspended.error().message();
    EXPECT_FALSE(handle->ended_within(1s)) << "a suspended process ran on to its end";
    const auto resumed = handle->resume();
    ASSERT_TRUE(resumed) << resumed.error().message();
    // Ending by itself is the proof of the resume, as nothing here kills the child.
    EXPECT_TRUE(handle->ended_within(10s));
}

// With no console event that surely reaches it, these are refused, never pretended.
struct RefusedRequest {
    const char* name;
    platform::SystemResult<void> (ProcessHandle::*send)() const;
};

class ProcessHandleRefusing : public testing::TestWithParam<RefusedRequest> {};

INSTANTIATE_TEST_SUITE_P(
    Requests, ProcessHandleRefusing,
    testing::Values(RefusedRequest{"AskToEnd", &ProcessHandle::ask_to_end},
                    RefusedRequest{"Interrupt", &ProcessHandle::interrupt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(ProcessHandleRefusing, LeavesTheProcessRunning) {
    const WindowsChild sleeper(sleep_a_minute);
    auto handle = ProcessHandle::open(sleeper.pid());
    ASSERT_TRUE(handle) << handle.error().message();
    const auto sent = std::invoke(GetParam().send, *handle);
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.error().code, std::errc::operation_not_supported) << sent.error().message();
    // A refusal must also have no side effect, so the child is watched for a moment to see that it
    // runs on.
    EXPECT_FALSE(handle->ended_within(100ms));
}

TEST(KillUnwaitedChild, EndsIt) {
    const WindowsChild sleeper(sleep_a_minute);
    // Takes a bare pid, yet must leave the same exit code 137 as ProcessHandle::kill.
    const auto killed = platform::kill_unwaited_child(sleeper.pid());
    ASSERT_TRUE(killed) << killed.error().message();
    EXPECT_EQ(sleeper.exit_code_within(10'000), DWORD{137});
}

}  // namespace
