#include <gtest/gtest.h>

#include <csignal>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "harness/human_reporter.hpp"
#include "harness/json_reporter.hpp"
#include "harness/junit_reporter.hpp"
#include "harness/reporter.hpp"
#include "reported_cases.hpp"
#include "support/support.hpp"

namespace {

using harness::CaseResult;
using harness::CaseStatus;
using reported::crashing;
using reported::failed_with;
using reported::passed;
using reported::slow;

TEST(LongRunNotice, NamesTheCaseOnALineOfItsOwn) {
    std::ostringstream pretty;
    // The second argument chooses between the pretty form, false, and the terse one, true.
    auto reporter = harness::make_human_reporter(pretty, false, false);
    reporter->case_running_long(slow);
    EXPECT_EQ(pretty.str(), "test slow_case has been running for over 30 seconds\n");

    std::ostringstream terse;
    reporter = harness::make_human_reporter(terse, true, false);
    reporter->suite_started(harness::SuiteStart{2, {}, {}, {}});
    reporter->case_finished(passed(slow));
    reporter->case_running_long(slow);
    // The terse report is in the middle of a row of marks when the notice comes, so a line break
    // must go before it. The pretty report above has no open row and starts with the notice
    // itself.
    EXPECT_EQ(terse.str(),
              "running 2 tests\n.\ntest slow_case has been running for over 30 seconds\n");
}

TEST(LongRunNotice, IsATimeoutEventInJson) {
    std::ostringstream out;
    harness::make_json_reporter(out)->case_running_long(slow);
    // One object on one line, ended by a line break, so that each event can be parsed by itself.
    EXPECT_EQ(out.str(), "{\"type\":\"test\",\"event\":\"timeout\",\"name\":\"slow_case\"}\n");
}

TEST(TerseReport, WrapsLongRunsOfMarksWithACount) {
    std::ostringstream out;
    auto reporter = harness::make_human_reporter(out, true, false);
    reporter->suite_started(harness::SuiteStart{90, {}, {}, {}});
    for (int i = 0; i < 90; ++i) {
        reporter->case_finished(passed(slow));
    }
    // A row holds 88 marks and then the count so far: 90 cases give 88 dots, " 88/90" and a new
    // row of 2. The last row has no line break, because the suite has not been finished.
    EXPECT_EQ(out.str(), "running 90 tests\n" + std::string(88, '.') + " 88/90\n..");
}

}  // namespace

namespace {

using harness::ChildRunRecord;

// A run cut off at its time limit is given SIGTERM, which Windows' C library names too:
// a report goes by hit_time_limit, whichever signal the runner sent.
ChildRunRecord run_of(std::optional<int> exit_code, std::optional<int> signal, bool hit_limit) {
    ChildRunRecord record;
    record.program = "/opt/rook/rook.exe";
    record.args = {"poll", "--wait", "2"};
    record.environment = {{"ROOK_HANDOFF_CHILD", "1"}};
    record.time_limit =
        harness::TimeLimit{std::chrono::seconds(20), harness::TimeLimit::Source::case_limit};
    record.exit_code = exit_code;
    record.signal = signal;
    record.hit_time_limit = hit_limit;
    // These are 20 bytes counting the line break, the number the pretty report is expected to
    // print. Standard output is left unset, which that report shows as empty.
    record.standard_error = harness::tail_of("panicked at main.rs\n");
    return record;
}

std::string junit_of(const CaseResult& result) {
    std::ostringstream out;
    auto reporter = harness::make_junit_reporter(out, "suite");
    reporter->case_finished(result);
    harness::SuiteSummary summary;
    // The summary is kept in step by hand with the one failed result that callers pass in.
    summary.failed = 1;
    reporter->suite_finished(summary);
    // The text is taken only after suite_finished, so it is the final document and not a state in
    // between.
    return out.str();
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(ChildRunsInReports, FollowTheUnchangedMessageInThePrettyFailureSection) {
    std::ostringstream out;
    auto reporter = harness::make_human_reporter(out, false, false);
    reporter->case_finished(failed_with({run_of(std::nullopt, SIGABRT, false)}));
    reporter->suite_finished(harness::SuiteSummary{});
    // The expected text fixes the order: message, position, then a blank line and the child run.
    // Captured output is indented behind a bar, which keeps it apart from the report's own lines.
    EXPECT_TRUE(has(out.str(),
                    "---- crashing_case ----\n"
                    "assertion `left == right` failed\n  left: -1\n right: 0\n"
                    "  at scenario.cpp:12:5\n"
                    "\nchild run 1: /opt/rook/rook.exe poll --wait 2\n"
                    "  environment: ROOK_HANDOFF_CHILD=1\n"
                    "  time limit: 20s (the case's own limit)\n"
                    "  ended: killed by SIGABRT after 0.000s\n"
                    "  stderr (20 bytes):\n    | panicked at main.rs\n"
                    "  stdout: empty\n"))
        << out.str();
}

TEST(ChildRunsInReports, ShowPassedCasesRunsAndTimesOnlyWhenAsked) {
    // The result holds a duration and a child run, so the plain report below has something to
    // leave out.
    CaseResult passed_run{&slow,
                          CaseStatus::passed,
                          std::nullopt,
                          std::nullopt,
                          std::chrono::milliseconds(1500),
                          {run_of(0, std::nullopt, false)},
                          {}};
    std::ostringstream plain;
    auto reporter = harness::make_human_reporter(plain, false, false);
    reporter->case_finished(passed_run);
    reporter->suite_finished(harness::SuiteSummary{});
    EXPECT_FALSE(has(plain.str(), "child run 1")) << plain.str();
    EXPECT_TRUE(has(plain.str(), "test slow_case ... ok\n")) << plain.str();

    std::ostringstream detailed;
    // The last argument turns on both details, the times and the output of passed cases; without
    // it both stay off.
    reporter = harness::make_human_reporter(detailed, false, false, {true, true});
    reporter->case_finished(passed_run);
    reporter->suite_finished(harness::SuiteSummary{});
    // 1500 milliseconds are written as seconds with three decimals, 1.500s.
    EXPECT_TRUE(has(detailed.str(), "test slow_case ... ok <1.500s>\n")) << detailed.str();
    EXPECT_TRUE(has(detailed.str(), "successes:\n\n---- slow_case ----\n\nchild run 1: "))
        << detailed.str();
}

TEST(ChildRunsInReports, AreAJsonArrayBesideTheMessageAndInTheFailureOutput) {
    std::ostringstream out;
    harness::make_json_reporter(out)->case_finished(
        failed_with({run_of(std::nullopt, SIGTERM, true)}));
    auto lines = support::lines_of(out.str());
    ASSERT_EQ(lines.size(), 2u) << out.str();
    auto event = nlohmann::json::parse(lines[1]);
    EXPECT_EQ(event["message"], "assertion `left == right` failed\n  left: -1\n right: 0");
    EXPECT_TRUE(event["stdout"].get<std::string>().starts_with(
        "assertion `left == right` failed\n  left: -1\n right: 0\n  at scenario.cpp:12:5\n"
        "\nchild run 1: /opt/rook/rook.exe poll --wait 2\n"))
        << event["stdout"];
    ASSERT_EQ(event["child_runs"].size(), 1u);
    const auto& run = event["child_runs"][0];
    EXPECT_EQ(run["program"], "/opt/rook/rook.exe");
    EXPECT_EQ(run["env"]["ROOK_HANDOFF_CHILD"], "1");
    EXPECT_EQ(run["signal"], "SIGTERM");
    EXPECT_EQ(run["timed_out"], true);
    EXPECT_EQ(run["time_limit"]["source"], "case");
    EXPECT_EQ(run["stderr_tail"], "panicked at main.rs\n");
}

TEST(ChildRunsInReports, MakeACrashAJunitErrorAndATimeoutAFailureOfItsOwnType) {
    std::string crash = junit_of(failed_with({run_of(std::nullopt, SIGABRT, false)}));
    EXPECT_TRUE(has(crash, "errors=\"1\" failures=\"0\"")) << crash;
    EXPECT_TRUE(has(crash, "<error type=\"SIGABRT\"")) << crash;
    EXPECT_TRUE(has(crash, "<system-err>child run 1: /opt/rook/rook.exe poll --wait 2\n")) << crash;

    std::string timeout = junit_of(failed_with({run_of(std::nullopt, SIGTERM, true)}));
    EXPECT_TRUE(has(timeout, "errors=\"0\" failures=\"1\"")) << timeout;
    EXPECT_TRUE(has(timeout, "<failure type=\"timeout\"")) << timeout;
    EXPECT_TRUE(has(timeout, "when its time limit of 20s (the case&apos;s own limit) passed"))
        << timeout;
    EXPECT_FALSE(has(timeout, " file=")) << timeout;
    EXPECT_FALSE(has(timeout, " line=")) << timeout;

    std::string check = junit_of(failed_with({run_of(1, std::nullopt, false)}));
    EXPECT_TRUE(has(check, "errors=\"0\" failures=\"1\"")) << check;
    EXPECT_TRUE(has(check, "<failure type=\"assert\"")) << check;
}

}  // namespace
