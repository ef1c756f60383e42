/*
 * Checks taking signals synchronously, with and without waiting, instead of through handlers. The
 * fixture blocks two signals, so that one sent by a test stays pending until it is taken, and
 * restores the thread's mask afterwards. The tests send signals in different ways and from
 * different threads, then check which one is taken, that it is taken once, and that a wait with
 * nothing to take runs out.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/signal_wait.hpp"

namespace {

using namespace std::chrono_literals;

// The set that the fixture blocks; TearDown drains the same two, so a signal added here must be
// blocked in SetUp as well.
constexpr std::array<int, 2> both{SIGUSR1, SIGUSR2};
constexpr std::array<int, 1> first_only{SIGUSR1};

// Blocks SIGUSR1 and SIGUSR2 in this thread (and the threads it starts) for the test,
// and leaves neither pending behind it.
class BlockedSignals : public testing::Test {
protected:
    // Without the block, the default action of either signal would end the whole test program.
    void SetUp() override {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGUSR1);
        sigaddset(&set, SIGUSR2);
        ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &set, &previous_), 0);
    }

    void TearDown() override {
        // Must come before the mask is restored, or a signal still pending would be delivered then
        // and end the program. A failed take counts as 0 and ends the loop too.
        while (taken_now(both).value_or(0) != 0) {
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }

    // The signal taken, 0 for none; absent when taking failed.
    static std::optional<int> taken_now(std::span<const int> signals) {
        // Two layers are folded here: the outer result says whether taking worked, the inner
        // optional whether a signal was there.
        const auto taken = platform::take_pending_signal(signals);
        return taken ? std::optional<int>(taken->value_or(0)) : std::nullopt;
    }

private:
    sigset_t previous_{};
};

struct Sender {
    const char* name;
    std::function<void(int)> send;
};

class Senders : public BlockedSignals, public testing::WithParamInterface<Sender> {};

TEST_P(Senders, APendingSignalIsTakenOnceWithoutWaiting) {
    GetParam().send(SIGUSR1);
    EXPECT_EQ(taken_now(both), SIGUSR1);
    EXPECT_EQ(taken_now(both), 0) << "a taken signal must no longer be pending";
}

TEST_F(BlockedSignals, ASignalSentDuringTheWaitEndsIt) {
    // Started after the block and so inherits it; otherwise the signal to the process could be
    // delivered to this thread. The pause lets the wait begin first, and the jthread joins itself
    // at the end.
    std::jthread sender([] {
        std::this_thread::sleep_for(200ms);
        ::kill(::getpid(), SIGUSR2);
    });
    const auto taken = platform::take_signal(both, 60s);
    ASSERT_TRUE(taken) << taken.error().message();
    EXPECT_EQ(*taken, SIGUSR2);
}

// A raised signal is pending for the thread alone, a killed one for the process; both have to be
// found.
INSTANTIATE_TEST_SUITE_P(
    Ways, Senders,
    testing::Values(Sender{"to_this_thread", [](int signal_number) { ::raise(signal_number); }},
                    Sender{"to_the_process",
                           [](int signal_number) { ::kill(::getpid(), signal_number); }}),
    [](const testing::TestParamInfo<Sender>& info) { return info.param.name; });

TEST_F(BlockedSignals, SignalsOutsideTheSetStayPending) {
    ::raise(SIGUSR2);
    EXPECT_EQ(taken_now(first_only), 0);
    const auto waited = platform::take_signal(first_only, 50ms);
    ASSERT_TRUE(waited) << waited.error().message();
    // Running out of time is a success without a signal, not an error.
    EXPECT_FALSE(waited->has_value());
    // Still there after two takes that did not ask for it.
    EXPECT_EQ(taken_now(both), SIGUSR2);
}

TEST_F(BlockedSignals, NothingIsTakenWhenNoneIsPending) {
    EXPECT_EQ(taken_now(both), 0);
    const auto waited = platform::take_signal(both, 50ms);
    ASSERT_TRUE(waited) << waited.error().message();
    EXPECT_FALSE(waited->has_value());
}

}  // namespace
