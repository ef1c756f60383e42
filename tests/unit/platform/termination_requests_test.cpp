/*
 * Sends SIGTERM or SIGINT to a thread while it sleeps and checks that the sleep ends early and the
 * request can still be read afterwards; a second test lets a sleep run its full limit. Recording
 * has to start before the signal goes out, since the default action of either signal ends the
 * whole process.
 */
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/termination_requests.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class TerminationRequest : public testing::TestWithParam<int> {};

// Sent to the sleeping thread itself, as a request to a single-threaded program is.
TEST_P(TerminationRequest, IsRecordedAndCutsTheSleepShort) {
    platform::record_termination_requests();
    ASSERT_FALSE(platform::termination_requested());
    const pthread_t sleeper = pthread_self();
    const int signal_number = GetParam();
    std::jthread sender([sleeper, signal_number] {
        std::this_thread::sleep_for(200ms);
        pthread_kill(sleeper, signal_number);
    });
    const auto started = Clock::now();
    platform::sleep_unless_asked_to_end(60s);
    // The signal comes after 200 ms; 30 s allows for a slow machine yet stays below the 60 s
    // limit.
    EXPECT_LT(Clock::now() - started, 30s);
    EXPECT_TRUE(platform::termination_requested());
}

INSTANTIATE_TEST_SUITE_P(Requests, TerminationRequest, testing::Values(SIGTERM, SIGINT),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(sigabbrev_np(info.param));
                         });

TEST(TerminationRequests, SleepLastsItsLimitWhenNoneComes) {
    const auto started = Clock::now();
    platform::sleep_unless_asked_to_end(100ms);
    EXPECT_GE(Clock::now() - started, 100ms);
}

}  // namespace
