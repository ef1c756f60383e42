/*
 * Checks ProcessHandle against real POSIX children, mostly /bin/sleep: a test starts a
 * SpawnedProcess, opens a handle on its pid and sends its requests through that handle.
 * SpawnedProcess stays the parent that reaps, so what the handle reports can be held against the
 * wait status. A signal takes effect some time after it is sent, so the checks wait with
 * ended_within or support::eventually instead of looking once.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <climits>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/process_facts.hpp"
#include "platform/process_handle.hpp"
#include "support/spawned_process.hpp"
#include "support/support.hpp"

namespace {

using namespace std::chrono_literals;
using platform::ProcessHandle;
using support::SpawnedProcess;

struct AbsentProcess {
    // Becomes the suffix of the test's name, so it must be unique in the suite and hold only
    // characters GoogleTest accepts there.
    const char* name;
    platform::ProcessId pid;
};

class ProcessHandleOnNoProcess : public testing::TestWithParam<AbsentProcess> {};

// 0 and negatives would address process groups if they reached kill().
INSTANTIATE_TEST_SUITE_P(Pids, ProcessHandleOnNoProcess,
                         testing::Values(AbsentProcess{"Zero", 0}, AbsentProcess{"AllGroup", -1},
                                         AbsentProcess{"Unused", INT_MAX}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(ProcessHandleOnNoProcess, DoesNotOpen) {
    const auto handle = ProcessHandle::open(GetParam().pid);
    ASSERT_FALSE(handle);
    EXPECT_EQ(handle.error().code, std::errc::no_such_process) << handle.error().message();
}

// Once the process was reaped its pid is free for anyone to take.
TEST(ProcessHandle, NeverSignalsAfterTheProcessWasReaped) {
    SpawnedProcess sleeper({"/bin/sleep", "30"});
    auto handle = ProcessHandle::open(sleeper.pid());
    ASSERT_TRUE(handle) << handle.error().message();
    EXPECT_FALSE(handle->has_ended());
    ASSERT_TRUE(handle->ask_to_end());
    EXPECT_TRUE(handle->ended_within(10s));
    // Until here the unreaped process kept its pid reserved. From here on kill() has to fail,
    // while has_ended() must go on answering true.
    sleeper.reap_now();
    EXPECT_FALSE(handle->kill());
    EXPECT_TRUE(handle->has_ended());
}

TEST(ProcessHandle, SeesAnEndedUnreapedProcessAsEnded) {
    SpawnedProcess ended({"/bin/true"});
    // /bin/true may be gone already; as nobody has reaped it, its pid still names it and the open
    // succeeds either way.
    auto handle = ProcessHandle::open(ended.pid());
    ASSERT_TRUE(handle) << handle.error().message();
    EXPECT_TRUE(handle->ended_within(10s));
    EXPECT_TRUE(ended.reap_if_ended()) << "the handle reaped what it only watched";
}

TEST(ProcessHandle, ConfirmsOnlyTheCommandLineMeant) {
    SpawnedProcess sleeper({"/bin/sleep", "30"});
    auto handle = ProcessHandle::open(sleeper.pid());
    ASSERT_TRUE(handle) << handle.error().message();
    const std::vector<std::string> expected{"/bin/sleep", "30"};
    // Until exec has laid out the new program's arguments, Linux shows none.
    ASSERT_TRUE(support::eventually(
        [&] { return handle->confirm([&](const auto& seen) { return seen == expected; }); }));
    // The opposite condition on the same live process shows that the answer follows the predicate
    // and not merely that the process exists.
    EXPECT_FALSE(handle->confirm([&](const auto& seen) { return seen != expected; }));
    ASSERT_TRUE(handle->kill());
    EXPECT_TRUE(handle->ended_within(10s));
    EXPECT_FALSE(handle->confirm([&](const auto& seen) { return seen == expected; }))
        << "an ended process was confirmed";
}

// Each request that ends a process is the signal POSIX systems mean by it.
struct EndingRequest {
    const char* name;
    // A pointer to member lets one test body send each request through std::invoke.
    platform::SystemResult<void> (ProcessHandle::*send)() const;
    int signal_number;
};

class ProcessHandleEnding : public testing::TestWithParam<EndingRequest> {};

INSTANTIATE_TEST_SUITE_P(
    Requests, ProcessHandleEnding,
    testing::Values(EndingRequest{"AskToEnd", &ProcessHandle::ask_to_end, SIGTERM},
                    EndingRequest{"Interrupt", &ProcessHandle::interrupt, SIGINT},
                    EndingRequest{"Kill", &ProcessHandle::kill, SIGKILL}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(ProcessHandleEnding, EndsTheProcessByItsSignal) {
    SpawnedProcess sleeper({"/bin/sleep", "30"});
    auto handle = ProcessHandle::open(sleeper.pid());
    ASSERT_TRUE(handle) << handle.error().message();
    const auto sent = std::invoke(GetParam().send, *handle);
    ASSERT_TRUE(sent) << sent.error().message();
    ASSERT_TRUE(handle->ended_within(10s));
    // Only the wait status tells which signal ended the process; the handle says no more than that
    // it ended.
    const std::optional<int> status = sleeper.reap_if_ended();
    ASSERT_TRUE(status);
    // WTERMSIG means something only when WIFSIGNALED holds, so this check must come first.
    ASSERT_TRUE(WIFSIGNALED(*status));
    EXPECT_EQ(WTERMSIG(*status), GetParam().signal_number);
}

TEST(ProcessHandle, SuspendsUntilResumed) {
    SpawnedProcess sleeper({"/bin/sleep", "30"});
    auto handle = ProcessHandle::open(sleeper.pid());
    ASSERT_TRUE(handle) << handle.error().message();
    ASSERT_TRUE(handle->suspend());
    // Comparing with true here and with false below keeps an unknown answer from passing for
    // either state.
    EXPECT_TRUE(support::eventually([&] { return platform::is_stopped(sleeper.pid()) == true; }));
    ASSERT_TRUE(handle->resume());
    EXPECT_TRUE(support::eventually([&] { return platform::is_stopped(sleeper.pid()) == false; }));
    EXPECT_FALSE(handle->has_ended());
}

}  // namespace
