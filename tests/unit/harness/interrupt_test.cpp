#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "demo_process.hpp"
#include "interrupting.hpp"
#include "platform/process_exists.hpp"
#include "platform/process_facts.hpp"
#include "platform/process_handle.hpp"
#include "report_readers.hpp"
#include "support/support.hpp"
#include "tempdir/temp_dir.hpp"
#include "text/utf8.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using interrupting::Interrupt;
using support::read_file;

bool running(platform::ProcessId pid) {
    return platform::process_exists(pid) && platform::is_zombie(pid) != true;
}

// Runs the slow demo's interruptible case on one thread, with a second case behind
// it that never gets to start, and interrupts the demo once the case's child runs.
class Interruption : public testing::Test {
protected:
    void SetUp() override {
        interrupting::prepare();
        auto created = tempdir::TempDir::create("harness-interrupt-");
        ASSERT_TRUE(created);
        state_.emplace(std::move(created).value());
    }

    void TearDown() override {
        if (sleeper_ > 0 && running(sleeper_)) {
            if (auto handle = platform::ProcessHandle::open(sleeper_)) {
                (void)handle->kill();
            }
        }
    }

    fs::path state() const { return state_->path(); }

    demo::Environment demo_state() const { return {{"HARNESS_DEMO_STATE", state().string()}}; }

    // The slow demo's interruptible case, then one that never gets to start.
    std::vector<std::string> waiting_run() const {
        return {"--include-ignored",
                "--test-threads",
                "1",
                "interrupt_waits_for_stop",
                "sleeps_1s_a",
                "--logfile",
                (state() / "report.xml").string()};
    }

    // The JUnit file the run left, once checked to be valid where the schema can be
    // checked and to read as `counts`.
    std::string valid_report_reading(const readers::Counts& counts) const {
        std::string junit = read_file(state() / "report.xml");
        EXPECT_EQ(readers::junit_counts(state() / "report.xml"), counts) << junit;
        auto schema = readers::junit_schema(state() / "report.xml");
        EXPECT_TRUE(!schema.available || schema.accepted) << schema.said << junit;
        return junit;
    }

    // The id of the grandchild the case's child left, once it is written.
    std::optional<platform::ProcessId> wait_for_sleeper() {
        std::string text;
        const bool written = support::eventually(
            [&] {
                text = read_file(state() / "sleep.pid");
                return !text.empty();
            },
            60s);
        return written ? std::optional(static_cast<platform::ProcessId>(std::stoul(text)))
                       : std::nullopt;
    }

    std::optional<tempdir::TempDir> state_;
    platform::ProcessId sleeper_ = 0;
};

class InterruptedBy : public Interruption, public testing::WithParamInterface<Interrupt> {};

TEST_P(InterruptedBy, EndsTheRunAndLeavesNothingBehind) {
    demo::BackgroundProcess demo_run(demo::slow_demo, waiting_run(), demo_state(),
                                     state() / "report.txt");
    auto sleeper = wait_for_sleeper();
    ASSERT_TRUE(sleeper) << "the case never started its child\n"
                         << read_file(state() / "report.txt");
    sleeper_ = *sleeper;
    const fs::path case_dir = text::path_from_utf8(read_file(state() / "tempdir"));
    ASSERT_TRUE(fs::is_directory(case_dir)) << case_dir;

    GetParam().send(demo_run);
    std::optional<platform::ChildEnd> end = demo_run.wait_at_most(60s);
    std::string report = read_file(state() / "report.txt");

    ASSERT_TRUE(end) << "the demo did not end after the interrupt\n" << report;
    EXPECT_EQ(end->exit_code, GetParam().end.exit_code) << report;
    EXPECT_EQ(end->signal, GetParam().end.signal) << report;
    EXPECT_FALSE(fs::exists(case_dir)) << case_dir;
    EXPECT_TRUE(support::eventually([&] { return !running(sleeper_); }, 10s))
        << "the case's child's tree outlived the run";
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
TEST_P(InterruptedBy, CutsOffACaseThatReturnsOnTheStopRequest) {
    demo::BackgroundProcess demo_run(
        demo::slow_demo,
        {"--include-ignored", "--test-threads", "1", "--exact", "returns_when_stopped",
         "sleeps_1s_a", "--format", "json", "--logfile", (state() / "report.xml").string()},
        demo_state(), state() / "stream.json");
    ASSERT_TRUE(support::eventually([&] { return fs::exists(state() / "watching"); }, 60s))
        << read_file(state() / "stream.json");
    GetParam().send(demo_run);
    std::optional<platform::ChildEnd> end = demo_run.wait_at_most(60s);
    const std::string stream = read_file(state() / "stream.json");
    ASSERT_TRUE(end) << stream;
    EXPECT_EQ(end->exit_code, GetParam().end.exit_code) << stream;
    EXPECT_EQ(end->signal, GetParam().end.signal) << stream;

    const std::string cut_off = std::string("cut off by ") + GetParam().signal_name;
    bool cut_off_seen = false;
    for (const std::string& line : support::lines_of(stream)) {
        auto event = nlohmann::json::parse(line);
        if (event["type"] == "test" && event["name"] == "returns_when_stopped" &&
            event["event"] != "started") {
            EXPECT_EQ(event["event"], "failed") << line;
            EXPECT_EQ(event["cancelled"], cut_off) << line;
            EXPECT_EQ(event["message"], "cancelled: " + cut_off) << line;
            cut_off_seen = true;
        }
    }
    EXPECT_TRUE(cut_off_seen) << stream;
    auto converted = readers::libtest_stream(state() / "stream.json");
    EXPECT_TRUE(!converted.available || converted.accepted) << converted.said << stream;

    valid_report_reading({2, 0, 1, 1});
}

INSTANTIATE_TEST_SUITE_P(Requests, InterruptedBy, testing::ValuesIn(interrupting::interrupts()),
                         [](const auto& info) { return info.param.name; });

// A run killed outright leaves the draft of its last update: valid, and with the
// case that was running an error.
TEST_F(Interruption, KilledOutrightLeavesAValidReportThatIsNoPass) {
    demo::BackgroundProcess demo_run(demo::slow_demo, waiting_run(), demo_state(),
                                     state() / "report.txt");
    auto sleeper = wait_for_sleeper();
    ASSERT_TRUE(sleeper) << read_file(state() / "report.txt");
    sleeper_ = *sleeper;
    const fs::path case_dir = text::path_from_utf8(read_file(state() / "tempdir"));
    demo_run.kill();
    std::optional<platform::ChildEnd> end = demo_run.wait_at_most(60s);
    ASSERT_TRUE(end);
    EXPECT_NE(end->exit_code, 0) << "a killed run must not read as a clean one";
    // What the run leaves is its watcher's to end and remove.
    EXPECT_TRUE(support::eventually([&] { return !running(sleeper_); }, 30s))
        << "the case's child's tree outlived the killed run";
    EXPECT_TRUE(support::eventually([&] { return !fs::exists(case_dir); }, 30s)) << case_dir;

    const std::string junit = valid_report_reading({2, 0, 2, 0});
    EXPECT_NE(junit.find("<property name=\"run\" value=\"unfinished\"/>"), std::string::npos)
        << junit;
}

}  // namespace
