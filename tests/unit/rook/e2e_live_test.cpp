// `live start` and `live stop` run as rook.exe: the psyche perch layout, the
// background loop's life, and that nothing is left running.
#include <gtest/gtest.h>

#include <signal.h>

#include <csignal>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "rook/process_probe.hpp"
#include "rook/psyche_wrapper.hpp"
#include "rook_sandbox.hpp"
#include "support/spawned_process.hpp"
#include "support/support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool gone_within(pid_t pid, std::chrono::milliseconds limit) {
    return support::eventually([pid] { return !rook::is_running(pid); }, limit);
}

class LiveAgent : public testing::Test {
protected:
    rook_test::Sandbox sandbox;
    std::vector<std::pair<pid_t, std::string>> started;

    // Whatever a test leaves running is ended here, so no loop outlives its test.
    void TearDown() override {
        for (const std::string& id : ids) {
            rook_test::run_or_fail(sandbox.rook({"live", "stop", id}));
        }
        for (const auto& [pid, id] : started) {
            if (rook::is_running(pid) &&
                rook::is_wrapper_command_line(rook::command_line_of(pid), id)) {
                ::kill(pid, SIGKILL);
            }
            EXPECT_TRUE(gone_within(pid, 5s)) << "wrapper " << pid << " outlived its test";
        }
    }

    process::RunResult start(const std::string& id) {
        ids.push_back(id);
        process::RunResult result = rook_test::run_or_fail(sandbox.rook({"live", "start", id}));
        if (std::optional<pid_t> pid = wrapper_pid(id)) {
            started.emplace_back(*pid, id);
        }
        return result;
    }

    std::optional<pid_t> wrapper_pid(const std::string& id) const {
        const nlohmann::json info = nlohmann::json::parse(
            rook_test::read_file(sandbox.rookery() / id / "info.json"), nullptr, false);
        if (!info.is_object() || !info.contains("wrapper_pid")) {
            return std::nullopt;
        }
        return info["wrapper_pid"].get<pid_t>();
    }

    fs::path nested_psyche(const std::string& id) const {
        return sandbox.rookery() / id / "nested" / (id + "-psyche");
    }

private:
    std::vector<std::string> ids;
};

TEST_F(LiveAgent, StartLaysOutTheNestedPsychePerchAndReturns) {
    const process::RunResult result = start("phase25nestp");
    EXPECT_EQ(result.exit_code, 0) << result.standard_error;
    EXPECT_FALSE(result.timed_out);
    EXPECT_TRUE(rook_test::exists(nested_psyche("phase25nestp") / "ready"));
    EXPECT_TRUE(rook_test::exists(nested_psyche("phase25nestp") / "inbox"));
    EXPECT_TRUE(rook_test::exists(sandbox.rookery() / "phase25nestp" / "inbox"));
    EXPECT_FALSE(rook_test::exists(sandbox.rookery() / "phase25nestp-psyche"));

    const std::optional<pid_t> pid = wrapper_pid("phase25nestp");
    ASSERT_TRUE(pid);
    EXPECT_TRUE(rook::is_running(*pid));
    EXPECT_TRUE(rook::is_wrapper_command_line(rook::command_line_of(*pid), "phase25nestp"));
}

TEST_F(LiveAgent, StartMovesAFlatPsychePerchIntoPlace) {
    const fs::path flat = sandbox.rookery() / "phase25relo-psyche";
    fs::create_directories(flat / "inbox");
    rook_test::write_file(flat / "ready", "");
    rook_test::write_file(
        flat / "info.json",
        R"({"rook_id":"phase25relo-psyche","started":"2026-05-21T00:00:00Z","mode":"poll",)"
        R"("pid":4294967295,"session_id":"phase25-relo","state":"psyche"})");
    rook_test::write_file(flat / "inbox" / "queued.msg", "keep");

    const process::RunResult result = start("phase25relo");
    EXPECT_EQ(result.exit_code, 0) << result.standard_error;
    EXPECT_TRUE(rook_test::exists(nested_psyche("phase25relo") / "info.json"));
    EXPECT_EQ(rook_test::read_file(nested_psyche("phase25relo") / "inbox" / "queued.msg"), "keep");
    EXPECT_FALSE(rook_test::exists(flat));
}

TEST_F(LiveAgent, StopEndsTheLoopAndClearsReady) {
    start("stop-test");
    const std::optional<pid_t> pid = wrapper_pid("stop-test");
    ASSERT_TRUE(pid);
    // As a poll of the agent's own would have left it.
    rook_test::write_file(sandbox.rookery() / "stop-test" / "ready", "");
    const process::RunResult stopped =
        rook_test::run_or_fail(sandbox.rook({"live", "stop", "stop-test"}));
    EXPECT_EQ(stopped.exit_code, 0) << stopped.standard_error;
    EXPECT_NE(stopped.standard_output.find("live agent stop-test stopped"), std::string::npos)
        << stopped.standard_output;
    EXPECT_EQ(stopped.standard_error, "");
    EXPECT_TRUE(gone_within(*pid, 1s));
    EXPECT_FALSE(rook_test::exists(nested_psyche("stop-test") / "ready"));
    EXPECT_FALSE(rook_test::exists(sandbox.rookery() / "stop-test" / "ready"));

    const process::RunResult again =
        rook_test::run_or_fail(sandbox.rook({"live", "stop", "stop-test"}));
    EXPECT_EQ(again.exit_code, 0);
    EXPECT_NE(again.standard_error.find("not running"), std::string::npos) << again.standard_error;
}

// Whether `pid` has its SIGTERM handler in place, as the system shows it; absent
// where the system shows no process status.
std::optional<bool> catches_sigterm(pid_t pid) {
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
    const std::optional<pid_t> pid = wrapper_pid("term-test");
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

// The agent's id is allowed, but its psyche's (the id and "-psyche") is too long.
TEST_F(LiveAgent, StartRefusesAnIdWhosePsycheIdIsTooLong) {
    const std::string id(60, 'p');
    const process::RunResult result = start(id);
    EXPECT_EQ(result.exit_code, 2) << result.standard_error;
    EXPECT_NE(result.standard_error.find("invalid agent id"), std::string::npos)
        << result.standard_error;
    EXPECT_FALSE(rook_test::exists(sandbox.rookery() / id));
}

TEST_F(LiveAgent, StopAllEndsEveryLoop) {
    start("first");
    start("second");
    const std::optional<pid_t> first = wrapper_pid("first");
    const std::optional<pid_t> second = wrapper_pid("second");
    ASSERT_TRUE(first && second);
    const process::RunResult stopped =
        rook_test::run_or_fail(sandbox.rook({"live", "stop", "--all"}));
    EXPECT_EQ(stopped.exit_code, 0) << stopped.standard_error;
    EXPECT_TRUE(gone_within(*first, 1s));
    EXPECT_TRUE(gone_within(*second, 1s));
}

TEST_F(LiveAgent, StartRefusesASecondLoopForTheSameAgent) {
    start("twice");
    const process::RunResult again =
        rook_test::run_or_fail(sandbox.rook({"live", "start", "twice"}));
    EXPECT_EQ(again.exit_code, 1);
    EXPECT_NE(again.standard_error.find("already running"), std::string::npos)
        << again.standard_error;
}

TEST_F(LiveAgent, LoopEndsByItselfWhenItsPerchDisappears) {
    start("vanish");
    const std::optional<pid_t> pid = wrapper_pid("vanish");
    ASSERT_TRUE(pid);
    fs::remove_all(sandbox.rookery() / "vanish");
    EXPECT_TRUE(gone_within(*pid, 5s));
}

// A recorded pid that now belongs to another process must never be signalled.
TEST_F(LiveAgent, StopLeavesAnUnrelatedProcessAlone) {
    fs::create_directories(sandbox.rookery() / "reused");
    rook_test::write_file(
        sandbox.rookery() / "reused" / "info.json",
        R"({"rook_id":"reused","wrapper_pid":)" + std::to_string(::getpid()) + "}");
    const process::RunResult stopped =
        rook_test::run_or_fail(sandbox.rook({"live", "stop", "reused"}));
    EXPECT_EQ(stopped.exit_code, 0);
    EXPECT_NE(stopped.standard_error.find("not running"), std::string::npos)
        << stopped.standard_error;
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
