// What a live loop does with POSIX signals: ended by someone else's SIGTERM, and
// ending one that ignores it.
#include <gtest/gtest.h>

#include <signal.h>

#include <csignal>
#include <fstream>
#include <optional>
#include <string>

#include "e2e_live_fixture.hpp"
#include "support/spawned_process.hpp"

namespace {

using namespace rook_test;

// Whether `pid` has its SIGTERM handler in place, as the system shows it; absent
// where the system shows no process status.
std::optional<bool> catches_sigterm(platform::ProcessId pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0) {
            const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
            return (caught & (1ULL << (SIGTERM - 1))) != 0;
        }
    }
    return std::nullopt;
}

// Ended by someone else's SIGTERM (a shutdown, a kill), the loop takes its psyche
// perch offline itself. Sent once the loop has its handler in place: before that, a
// just-started program ends by the signal's default action.
TEST_F(LiveAgent, ALoopEndedBySigtermClearsItsPsychePerch) {
    start("term-test");
    const std::optional<platform::ProcessId> pid = wrapper_pid("term-test");
    ASSERT_TRUE(pid);
    ASSERT_TRUE(rook_test::exists(nested_psyche("term-test") / "ready"));
    if (!catches_sigterm(*pid)) {
        GTEST_SKIP() << "the system does not show whether the loop catches SIGTERM";
    }
    ASSERT_TRUE(support::eventually([&] { return catches_sigterm(*pid).value_or(false); }));
    ASSERT_EQ(::kill(*pid, SIGTERM), 0);
    EXPECT_TRUE(gone_within(*pid, 5s));
    EXPECT_FALSE(rook_test::exists(nested_psyche("term-test") / "ready"));
}

// A loop that does not end on SIGTERM is killed; only then is it reported ended.
TEST(EndProcess, OneThatIgnoresSigtermIsKilled) {
    void (*const saved)(int) = std::signal(SIGTERM, SIG_IGN);
    support::SpawnedProcess stubborn({"/bin/sleep", "100"});
    std::signal(SIGTERM, saved);
    platform::SystemResult<rook::ProcessHandle> process = rook::ProcessHandle::open(stubborn.pid());
    ASSERT_TRUE(process);
    EXPECT_TRUE(rook::end_process(*process, {100ms, 5s}));
    EXPECT_TRUE(process->has_ended());
}

}  // namespace
