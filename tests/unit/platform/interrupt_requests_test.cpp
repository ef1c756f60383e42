/*
 * Checks that a request to end, sent as a signal to this very process, is kept for take_interrupt
 * while a HeldInterrupts object lives. A test creates that object first, sends the signal, and
 * takes the request with a time limit. Signals sent without it would end the test program.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "platform/interrupt_requests.hpp"

namespace {

using namespace std::chrono_literals;

// The signal number of the request taken within `limit`, 0 for none; absent when
// taking failed.
std::optional<int> taken_within(std::chrono::milliseconds limit) {
    // Two layers: the outer result tells whether taking worked, the inner optional whether a
    // request came.
    const auto taken = platform::take_interrupt(limit);
    if (!taken) {
        return std::nullopt;
    }
    return taken->has_value() ? (*taken)->signal_number : 0;
}

class HeldInterruptRequest : public testing::TestWithParam<int> {};

TEST_P(HeldInterruptRequest, IsTakenOnceInsteadOfEndingTheProcess) {
    const platform::HeldInterrupts held;
    ::kill(::getpid(), GetParam());
    EXPECT_EQ(taken_within(5s), GetParam());
    EXPECT_EQ(taken_within(0ms), 0) << "a taken request must no longer wait";
}

// Were it delivered once no longer held, it would end this test's process.
TEST_P(HeldInterruptRequest, LeftWaitingIsDroppedWhenNoLongerHeld) {
    {
        const platform::HeldInterrupts held;
        ::raise(GetParam());
    }
    EXPECT_EQ(taken_within(0ms), 0);
}

INSTANTIATE_TEST_SUITE_P(Requests, HeldInterruptRequest,
                         testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT),
                         [](const testing::TestParamInfo<int>& info) {
                             // Gives the name without its prefix, such as "INT" for SIGINT, which
                             // is valid in a test name.
                             return std::string(sigabbrev_np(info.param));
                         });

TEST(InterruptRequests, ASignalSentDuringTheWaitEndsIt) {
    const platform::HeldInterrupts held;
    // Declared after the hold, so it is joined before the hold ends, and its signal cannot arrive
    // unheld. The 200 ms let the wait below begin first.
    std::jthread sender([] {
        std::this_thread::sleep_for(200ms);
        ::kill(::getpid(), SIGINT);
    });
    EXPECT_EQ(taken_within(60s), SIGINT);
}

}  // namespace
