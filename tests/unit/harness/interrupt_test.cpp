/*
 * Sends a signal to a running demo executable and checks that it exits by itself, with its child
 * process and temporary directory gone and its reports complete. Test and demo share one state
 * directory, passed in HARNESS_DEMO_STATE: the child's id and the case's directory are read from
 * it before the signal, the two reports after the exit. That order matters, because the signal may
 * go out only once the child is known to run.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <variant>

#include "demo_process.hpp"
#include "support/support.hpp"
#include "tempdir/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using support::read_file;

bool process_exists(pid_t pid) {
    // Signal 0 delivers nothing and only checks that the process can be found. An error other than
    // ESRCH, such as EPERM, still means that it exists.
    return kill(pid, 0) == 0 || errno != ESRCH;
}

struct InterruptCase {
    const char* name;
    int signal_number;
    const char* signal_name;

    friend void PrintTo(const InterruptCase& param, std::ostream* out) { *out << param.name; }
};

// Runs the slow demo's interruptible case on one thread, with a second case behind
// it that never gets to start, and interrupts the demo once the case's child runs.
class Interruption : public testing::TestWithParam<InterruptCase> {
protected:
    void SetUp() override {
        auto created = tempdir::TempDir::create("harness-interrupt-");
        ASSERT_TRUE(created);
        state_.emplace(std::move(created).value());
    }

    void TearDown() override {
        // The test for a positive id matters: kill with -1, the initial value, would signal every
        // process this user may signal.
        if (sleeper_ > 0 && process_exists(sleeper_)) {
            kill(sleeper_, SIGKILL);
        }
    }

    fs::path state() const { return state_->path(); }

    // The id the case's child wrote, once it has written all of it.
    std::optional<pid_t> wait_for_sleeper() {
        std::string text;
        const bool written = support::eventually(
            [&] {
                text = read_file(state() / "sleep.pid");
                // The closing newline marks a complete write. Without this check a half-written
                // "12" of "1234\n" would be taken for an id.
                return text.ends_with('\n');
            },
            60s);
        return written ? std::optional<pid_t>(static_cast<pid_t>(std::stol(text))) : std::nullopt;
    }

    // Empty until SetUp has a directory, since creating one can fail.
    std::optional<tempdir::TempDir> state_;
    pid_t sleeper_ = -1;
};

TEST_P(Interruption, EndsTheRunAndLeavesNothingBehind) {
    demo::BackgroundProcess demo_run(
        demo::slow_demo,
        {"--include-ignored", "--test-threads", "1", "interrupt_waits_for_stop", "sleeps_1s_a",
         "--logfile", (state() / "report.xml").native()},
        {{"HARNESS_DEMO_STATE", state().native()}}, state() / "report.txt");
    auto sleeper = wait_for_sleeper();
    ASSERT_TRUE(sleeper) << "the case never started its child\n"
                         << read_file(state() / "report.txt");
    // Stored before the checks that follow, so that TearDown can kill the child if one of them
    // ends the test early.
    sleeper_ = *sleeper;
    fs::path case_dir = read_file(state() / "tempdir");
    // The directory must exist now, or finding it gone after the run would prove nothing.
    ASSERT_TRUE(fs::is_directory(case_dir)) << case_dir;

    ASSERT_EQ(kill(demo_run.pid(), GetParam().signal_number), 0);
    // The bounded wait turns a demo that ignores the signal into a failed test instead of a hang.
    std::optional<int> status = demo_run.wait_at_most(60s);
    std::string report = read_file(state() / "report.txt");

    ASSERT_TRUE(status) << "the demo did not end after the signal\n" << report;
    ASSERT_TRUE(WIFEXITED(*status)) << report;
    // The demo must exit normally with the shell's convention for signals: 128 + 2 = 130 for
    // SIGINT, 128 + 15 = 143 for SIGTERM.
    EXPECT_EQ(WEXITSTATUS(*status), 128 + GetParam().signal_number) << report;
    EXPECT_FALSE(fs::exists(case_dir)) << case_dir;
    EXPECT_FALSE(process_exists(sleeper_)) << "the case's child outlived the run";
    // The cases the interrupt cut off or kept from starting are cancelled, not
    // failed: nothing went wrong with what they test.
    const std::string cause = "interrupted by " + std::string(GetParam().signal_name);
    EXPECT_NE(report.find("test interrupt_waits_for_stop ... cancelled"), std::string::npos)
        << report;
    // Both cases are listed with different reasons: the first was running and is cut off, the
    // second waited behind it on the single thread and was not started.
    EXPECT_NE(report.find(cause + "; 2 tests cancelled:\n"
                                  "    interrupt_waits_for_stop (cut off: " +
                          cause + ")\n    sleeps_1s_a (not started: " + cause + ")\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("test result: FAILED. 0 passed; 0 failed; 2 cancelled;"),
              std::string::npos)
        << report;
    std::string junit = read_file(state() / "report.xml");
    // JUnit has no cancelled state in these totals, so the two cases count as skipped.
    EXPECT_NE(junit.find("errors=\"0\" failures=\"0\" skipped=\"2\""), std::string::npos)
        << junit;
    EXPECT_NE(junit.find("<skipped message=\"cancelled: cut off: " + cause + "\"/>"),
              std::string::npos)
        << junit;
    EXPECT_NE(junit.find("<property name=\"run\" value=\"" + cause + "\"/>"), std::string::npos)
        << junit;
}

INSTANTIATE_TEST_SUITE_P(Signals, Interruption,
                         testing::Values(InterruptCase{"sigint", SIGINT, "SIGINT"},
                                         InterruptCase{"sigterm", SIGTERM, "SIGTERM"},
                                         // The report names the signals it has words for.
                                         InterruptCase{"sighup", SIGHUP, "SIGHUP"},
                                         InterruptCase{"sigquit", SIGQUIT, "SIGQUIT"}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
