#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <thread>

#include "platform/interrupt_requests.hpp"
#include "platform/termination_requests.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The signal number of the request taken within `limit`, 0 for none; absent when
// taking failed.
std::optional<int> taken_within(std::chrono::milliseconds limit) {
    const auto taken = platform::take_interrupt(limit);
    if (!taken) {
        return std::nullopt;
    }
    return taken->has_value() ? (*taken)->signal_number : 0;
}

// Ctrl-C to every process on this process's console, this one among them; one that
// has none gets one (AllocConsole fails when it has one already).
void press_ctrl_c() {
    if (!AllocConsole()) {
        FreeConsole();
        AllocConsole();
    }
    // A console started by this process has Ctrl-C on unless told otherwise.
    SetConsoleCtrlHandler(nullptr, FALSE);
    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << GetLastError();
}

TEST(InterruptRequests, CtrlCIsTakenOnceAsSigintInsteadOfEndingTheProcess) {
    const platform::HeldInterrupts held;
    press_ctrl_c();
    EXPECT_EQ(taken_within(10s), SIGINT);
    EXPECT_EQ(taken_within(0ms), 0) << "a taken request must no longer wait";
}

TEST(InterruptRequests, CtrlCDuringTheWaitEndsIt) {
    const platform::HeldInterrupts held;
    std::jthread sender([] {
        std::this_thread::sleep_for(200ms);
        press_ctrl_c();
    });
    const auto started = Clock::now();
    EXPECT_EQ(taken_within(60s), SIGINT);
    EXPECT_LT(Clock::now() - started, 30s);
}

TEST(InterruptRequests, NoneTakenWhenNoneCame) {
    const platform::HeldInterrupts held;
    EXPECT_EQ(taken_within(50ms), 0);
}

TEST(InterruptRequests, EndAsTheSystemEndsAConsoleProgramOnCtrlC) {
    EXPECT_EQ(static_cast<DWORD>(platform::exit_status_on({SIGINT})), STATUS_CONTROL_C_EXIT);
}

// Recording lasts for the rest of the process: this is the suite's last word on Ctrl-C.
TEST(TerminationRequests, CtrlCIsRecordedAndCutsTheSleepShort) {
    platform::record_termination_requests();
    std::jthread sender([] {
        std::this_thread::sleep_for(200ms);
        press_ctrl_c();
    });
    const auto started = Clock::now();
    platform::sleep_unless_asked_to_end(60s);
    EXPECT_LT(Clock::now() - started, 30s);
    EXPECT_TRUE(platform::termination_requested());
}

TEST(TerminationRequests, SleepLastsItsLimitWhenNoneComes) {
    const auto started = Clock::now();
    platform::sleep_unless_asked_to_end(100ms);
    EXPECT_GE(Clock::now() - started, 100ms);
}

}  // namespace
