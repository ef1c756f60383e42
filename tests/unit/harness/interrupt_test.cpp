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

#include <nlohmann/json.hpp>

#include "demo_process.hpp"
#include "report_readers.hpp"
#include "support/support.hpp"
#include "tempdir/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using support::read_file;

bool process_exists(pid_t pid) {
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
        if (sleeper_ > 0 && process_exists(sleeper_)) {
            kill(sleeper_, SIGKILL);
        }
    }

    fs::path state() const { return state_->path(); }

    // The JUnit file the run left, once checked to be valid where the schema can be
    // checked and to read as `counts`.
    std::string valid_report_reading(const readers::Counts& counts) const {
        std::string junit = read_file(state() / "report.xml");
        EXPECT_EQ(readers::junit_counts(state() / "report.xml"), counts) << junit;
        auto schema = readers::junit_schema(state() / "report.xml");
        EXPECT_TRUE(!schema.available || schema.accepted) << schema.said << junit;
        return junit;
    }

    // The id the case's child wrote, once it has written all of it.
    std::optional<pid_t> wait_for_sleeper() {
        std::string text;
        const bool written = support::eventually(
            [&] {
                text = read_file(state() / "sleep.pid");
                return text.ends_with('\n');
            },
            60s);
        return written ? std::optional<pid_t>(static_cast<pid_t>(std::stol(text))) : std::nullopt;
    }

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
    sleeper_ = *sleeper;
    fs::path case_dir = read_file(state() / "tempdir");
    ASSERT_TRUE(fs::is_directory(case_dir)) << case_dir;

    ASSERT_EQ(kill(demo_run.pid(), GetParam().signal_number), 0);
    std::optional<int> status = demo_run.wait_at_most(60s);
    std::string report = read_file(state() / "report.txt");

    ASSERT_TRUE(status) << "the demo did not end after the signal\n" << report;
    ASSERT_TRUE(WIFEXITED(*status)) << report;
    EXPECT_EQ(WEXITSTATUS(*status), 128 + GetParam().signal_number) << report;
    EXPECT_FALSE(fs::exists(case_dir)) << case_dir;
    EXPECT_FALSE(process_exists(sleeper_)) << "the case's child outlived the run";
    // The cases the interrupt cut off or kept from starting are cancelled, not
    // failed: nothing went wrong with what they test.
    const std::string signal = GetParam().signal_name;
    const std::string cause = "interrupted by " + signal;
    EXPECT_NE(report.find("test interrupt_waits_for_stop ... cancelled"), std::string::npos)
        << report;
    EXPECT_NE(report.find(cause + "; 2 tests cancelled:\n"
                                  "    interrupt_waits_for_stop (cut off by " +
                          signal + ")\n    sleeps_1s_a (not started: " + cause + ")\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("test result: FAILED. 0 passed; 0 failed; 2 cancelled;"),
              std::string::npos)
        << report;
    // A reader that knows only the standard elements sees the case cut off as an
    // error, so never a clean run.
    const std::string junit = valid_report_reading({2, 0, 1, 1});
    EXPECT_NE(junit.find("<error type=\"cancelled\" message=\"cancelled: cut off by " + signal +
                         "\"/>"),
              std::string::npos)
        << junit;
    EXPECT_NE(junit.find("<skipped message=\"cancelled: not started: " + cause + "\"/>"),
              std::string::npos)
        << junit;
    EXPECT_NE(junit.find("<property name=\"run\" value=\"" + cause + "\"/>"), std::string::npos)
        << junit;
}

// A case whose body returns success once the run is told to stop (a watch ended
// early judges a short sample) is cut off, never ok, in the console's JSON stream
// and in the JUnit file.
TEST_F(Interruption, CutsOffACaseThatReturnsOnTheStopRequest) {
    demo::BackgroundProcess demo_run(
        demo::slow_demo,
        {"--include-ignored", "--test-threads", "1", "--exact", "returns_when_stopped",
         "sleeps_1s_a", "--format", "json", "--logfile", (state() / "report.xml").native()},
        {{"HARNESS_DEMO_STATE", state().native()}}, state() / "stream.json");
    ASSERT_TRUE(support::eventually([&] { return fs::exists(state() / "watching"); }, 60s))
        << read_file(state() / "stream.json");
    ASSERT_EQ(kill(demo_run.pid(), SIGTERM), 0);
    std::optional<int> status = demo_run.wait_at_most(60s);
    const std::string stream = read_file(state() / "stream.json");
    ASSERT_TRUE(status) << stream;
    ASSERT_TRUE(WIFEXITED(*status)) << stream;
    EXPECT_EQ(WEXITSTATUS(*status), 128 + SIGTERM) << stream;

    bool cut_off_seen = false;
    for (const std::string& line : support::lines_of(stream)) {
        auto event = nlohmann::json::parse(line);
        if (event["type"] == "test" && event["name"] == "returns_when_stopped" &&
            event["event"] != "started") {
            EXPECT_EQ(event["event"], "failed") << line;
            EXPECT_EQ(event["cancelled"], "cut off by SIGTERM") << line;
            EXPECT_EQ(event["message"], "cancelled: cut off by SIGTERM") << line;
            cut_off_seen = true;
        }
    }
    EXPECT_TRUE(cut_off_seen) << stream;
    auto converted = readers::libtest_stream(state() / "stream.json");
    EXPECT_TRUE(!converted.available || converted.accepted) << converted.said << stream;

    valid_report_reading({2, 0, 1, 1});
}

// A run killed outright leaves the draft of its last update: valid, and with the
// case that was running an error.
TEST_F(Interruption, KilledOutrightLeavesAValidReportThatIsNoPass) {
    demo::BackgroundProcess demo_run(
        demo::slow_demo,
        {"--include-ignored", "--test-threads", "1", "interrupt_waits_for_stop", "sleeps_1s_a",
         "--logfile", (state() / "report.xml").native()},
        {{"HARNESS_DEMO_STATE", state().native()}}, state() / "report.txt");
    auto sleeper = wait_for_sleeper();
    ASSERT_TRUE(sleeper) << read_file(state() / "report.txt");
    sleeper_ = *sleeper;
    ASSERT_EQ(kill(demo_run.pid(), SIGKILL), 0);
    std::optional<int> status = demo_run.wait_at_most(60s);
    ASSERT_TRUE(status);
    ASSERT_TRUE(WIFSIGNALED(*status));

    const std::string junit = valid_report_reading({2, 0, 2, 0});
    EXPECT_NE(junit.find("<property name=\"run\" value=\"unfinished\"/>"), std::string::npos)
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
