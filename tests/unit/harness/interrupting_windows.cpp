#include "interrupting.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <csignal>

namespace interrupting {
namespace {

// This test's own share of the Ctrl-C it sends to its console.
BOOL WINAPI swallow(DWORD event) {
    return event == CTRL_C_EVENT ? TRUE : FALSE;
}

// Ctrl-C reaches every process on the console that has not turned it off: the run,
// and this test, whose handler takes it. The run's cases' children are in groups of
// their own, which start with Ctrl-C off, as on Windows.
void press_ctrl_c(const demo::BackgroundProcess&) {
    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << GetLastError();
}

}  // namespace

std::vector<Interrupt> interrupts() {
    // A console program that Ctrl-C ends exits with STATUS_CONTROL_C_EXIT, which
    // reads as SIGINT.
    return {{"ctrl_c", "SIGINT", &press_ctrl_c, {std::nullopt, SIGINT}}};
}

// A console of this test's own, which the runs it starts share; Ctrl-C on for
// them, who inherit that, and taken here by a handler of this process alone.
void prepare() {
    if (!AllocConsole()) {
        FreeConsole();
        AllocConsole();
    }
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(swallow, TRUE);
}

}  // namespace interrupting
