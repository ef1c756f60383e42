/*
 * Runs real children through run_child and run_for_clean_up and checks three things: what the case
 * gets back or fails with, what is recorded in the context's ChildRunLog, and which records count
 * as a crash. failure_of turns a failed case into its message, and records_of builds on it to hand
 * back the log of one run. The children come from child_commands, so the same expectations hold
 * for POSIX shells and for the Windows helper. One test goes through harness::run_cases to see a
 * crash turn a passing case into a failed one.
 */
#include "handoff_integration/child_run.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "child_commands.hpp"
#include "handoff_integration/case_registry.hpp"
#include "harness/assertions.hpp"
#include "harness/runner.hpp"

namespace handoff_integration {
namespace {

using namespace std::chrono_literals;

using namespace child_commands;

// Gives the message of the AssertionFailure that run_child throws, or "(no failure)" when it
// returns. Other exception types pass through and fail the test.
std::string failure_of(const process::Command& command, const harness::CaseContext& context) {
    try {
        run_child(command, "failed to run rook poll", context);
    } catch (const harness::AssertionFailure& failure) {
        return failure.what();
    }
    return "(no failure)";
}

// An exit code other than zero is a result for the case to judge, not a failure of run_child.
TEST(RunChild, ReturnsExitCodeAndBothStreams) {
    const process::RunResult run =
        run_child(says("out", "err", 3), "failed to run rook poll", harness::CaseContext{});
    EXPECT_EQ(run.exit_code, 3);
    EXPECT_EQ(run.standard_output, "out\n");
    EXPECT_EQ(run.standard_error, "err\n");
    EXPECT_FALSE(run.timed_out);
}

TEST(RunChild, AChildBeyondTheSafetyBoundFailsTheCase) {
    harness::CaseContext context;
    // The command sets no limit of its own, so this one-second bound is what ends the half-minute
    // sleep.
    context.run_timeout = 1s;
    const std::string message = failure_of(says_then_sleeps("partial"), context);
    // rfind with position 0 can match only at the start, so a result of 0 means that the message
    // begins with this text.
    EXPECT_EQ(message.rfind("the program under test did not finish within 1 seconds "
                            "(the --run-timeout bound)",
                            0),
              0u)
        << message;
    // What the child wrote before it was ended must still be in the message.
    EXPECT_NE(message.find("partial"), std::string::npos) << message;
}

TEST(RunChild, TheCaseOwnLimitIsJudgedByTheCase) {
    harness::CaseContext context;
    context.run_timeout = 60s;
    process::Command command = sleeps();
    // The command's own second passes long before the context's 60, so run_child returns a result
    // with timed_out set instead of failing the case.
    command.time_limit = 1s;
    const process::RunResult run = run_child(command, "failed to run rook poll", context);
    EXPECT_TRUE(run.timed_out);
}

TEST(RunChild, ASpawnErrorFailsWithTheCaseMessage) {
    process::Command command;
    command.program = "/nonexistent/rook.exe";
    const std::string message = failure_of(command, harness::CaseContext{});
    EXPECT_EQ(message.rfind("failed to run rook poll: ", 0), 0u) << message;
    // A longer message than the bare prefix shows that the reason for the error was added.
    EXPECT_GT(message.size(), std::string("failed to run rook poll: ").size());
}

// The stop is requested before the run begins. A child that ran would exit with 0 and give "(no
// failure)", so the failure message shows that the stop was heeded.
TEST(RunChild, AStoppedCaseStartsNoChild) {
    std::stop_source stop;
    stop.request_stop();
    harness::CaseContext context;
    context.stop = stop.get_token();
    const std::string message = failure_of(says("", "", 0), context);
    EXPECT_EQ(message.rfind("failed to run rook poll: ", 0), 0u) << message;
}

// Runs `command` under a context with a log, as a case of the harness would, and
// gives back what was recorded.
std::vector<harness::ChildRunRecord> records_of(const process::Command& command,
                                                std::chrono::seconds run_timeout = 60s) {
    harness::ChildRunLog log;
    harness::CaseContext context;
    context.run_timeout = run_timeout;
    context.child_runs = &log;
    // The message is dropped on purpose: the record is wanted whether the run passed or failed the
    // case.
    failure_of(command, context);
    return log.take();
}

TEST(ChildRunRecord, KeepsTheCommandAndHowItExited) {
    process::Command command = says("out", "err", 3);
    command.set_env("ROOK_HANDOFF_CHILD", "1");
    auto records = records_of(command);
    // An ASSERT, because the next line indexes the vector and must not run when it is empty.
    ASSERT_EQ(records.size(), 1u);
    const harness::ChildRunRecord& record = records[0];
    EXPECT_EQ(record.program, command.program.string());
    EXPECT_EQ(record.args, command.args);
    // Only the variable set on the command is recorded, not the whole environment the child has.
    EXPECT_EQ(record.environment,
              (std::vector<std::pair<std::string, std::string>>{{"ROOK_HANDOFF_CHILD", "1"}}));
    EXPECT_EQ(record.exit_code, 3);
    EXPECT_FALSE(record.signal);
    EXPECT_FALSE(record.hit_time_limit);
    // A limit is recorded even when it did not pass. The command had none of its own, so its
    // source is the run timeout.
    ASSERT_TRUE(record.time_limit);
    EXPECT_EQ(record.time_limit->source, harness::TimeLimit::Source::run_timeout);
    EXPECT_EQ(record.standard_error.text, "err\n");
    EXPECT_EQ(record.standard_output.text, "out\n");
}

TEST(ChildRunRecord, NamesTheSignalThatEndedTheChild) {
    auto records = records_of(crashes());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].signal, SIGSEGV);
    // A child ended by a signal has no exit code: the record holds one or the other.
    EXPECT_FALSE(records[0].exit_code);
    EXPECT_TRUE(harness::ended_by_foreign_signal(records[0]));
    EXPECT_NE(harness::describe(records[0], 1).find("killed by SIGSEGV"), std::string::npos)
        << harness::describe(records[0], 1);
}

// Both runs end by a one-second limit and differ only in who set it. First the command's own
// second wins over the 60 of the context, then a command without a limit falls under a run timeout
// of one second.
TEST(ChildRunRecord, TellsWhichTimeLimitPassed) {
    process::Command own = sleeps();
    own.time_limit = 1s;
    auto records = records_of(own);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].hit_time_limit);
    EXPECT_EQ(records[0].time_limit->source, harness::TimeLimit::Source::case_limit);
    // The harness ended this child itself, so however the child went, the signal is not foreign.
    EXPECT_FALSE(harness::ended_by_foreign_signal(records[0]));

    records = records_of(sleeps(), 1s);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].hit_time_limit);
    EXPECT_EQ(records[0].time_limit->source, harness::TimeLimit::Source::run_timeout);
    EXPECT_NE(harness::describe(records[0], 1).find("the --run-timeout bound"), std::string::npos)
        << harness::describe(records[0], 1);
}

TEST(ChildRunRecord, KeepsAProgramThatCouldNotBeStarted) {
    process::Command command;
    command.program = "/nonexistent/rook.exe";
    command.arg("whoami");
    auto records = records_of(command);
    ASSERT_EQ(records.size(), 1u);
    // A run that never started still leaves a record, with the reason in not_run, which is read
    // only after this check.
    ASSERT_TRUE(records[0].not_run);
    EXPECT_NE(records[0].not_run->find(missing_program_error().message()), std::string::npos)
        << *records[0].not_run;
    EXPECT_EQ(
        harness::describe(records[0], 1).rfind("child run 1: /nonexistent/rook.exe whoami\n", 0),
        0u);
}

TEST(ChildRunRecord, KeepsOnlyTheTailOfALongStream) {
    auto records = records_of(writes(10000, "END\n"));
    ASSERT_EQ(records.size(), 1u);
    // 10000 filler bytes and the four of "END\n" make 10004 captured, though the record's text
    // keeps only the last stream_tail_bytes of them.
    EXPECT_EQ(records[0].standard_output.captured_bytes, 10004u);
    EXPECT_EQ(records[0].standard_output.text.size(), harness::stream_tail_bytes);
    EXPECT_TRUE(records[0].standard_output.text.ends_with("xxEND\n"));
}

TEST(ChildRunRecord, CountsTheBytesAFloodLostInCapture) {
    // Three times what is kept per stream: one share stays in capture and two are dropped, which
    // is the count expected below.
    constexpr std::uint64_t flood = 3 * process::kept_bytes_per_stream;
    auto records = records_of(writes(flood, ""));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].standard_output.dropped_bytes, flood - process::kept_bytes_per_stream);
    EXPECT_NE(harness::describe(records[0], 1).find(
                  std::to_string(flood - process::kept_bytes_per_stream) + " more read and dropped"),
              std::string::npos);
    // Each stream has its own count, so a flood on one does not show on the other.
    EXPECT_EQ(records[0].standard_error.dropped_bytes, 0u);
}

TEST(RunChild, AFloodIsEndedAndFailsTheCaseSayingSo) {
    process::Command command = floods();
    // floods() does not stop by itself while it is read, so this limit of 1 MiB has to end it.
    command.output_limit = 1024 * 1024;
    harness::ChildRunLog log;
    harness::CaseContext context;
    context.child_runs = &log;
    const std::string message = failure_of(command, context);
    EXPECT_EQ(message.rfind("the program under test wrote more than 1 MiB to its stdout and was "
                            "ended (the bound on a child's output); stderr='' stdout='y\ny\n",
                            0),
              0u)
        << message;
    auto records = log.take();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].over_output_limit, "stdout");
    EXPECT_FALSE(records[0].hit_time_limit);
    // The output limit ended this child, so a SIGKILL seen on POSIX must not be taken for one from
    // outside.
    EXPECT_FALSE(harness::ended_by_foreign_signal(records[0]));
    EXPECT_NE(harness::describe(records[0], 1)
                  .find(output_limit_end() + " when its stdout passed the output limit of 1 MiB"),
              std::string::npos)
        << harness::describe(records[0], 1);
}

// One test for each row of endings(), which differs between systems.
class ChildRunCrash : public testing::TestWithParam<Ending> {};

// Only a signal by which a program dies of its own fault is a crash; one that the
// time limit sent, or that asks a program to end, is not.
TEST_P(ChildRunCrash, IsTheSignalOfAFaultThatNoLimitSent) {
    process::Command command = GetParam().command;
    command.time_limit = GetParam().time_limit;
    auto records = records_of(command);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(harness::crash_signal(records[0]), GetParam().crash);
}

// The row's name becomes part of the test's name, so names must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Endings, ChildRunCrash, testing::ValuesIn(endings()),
                         [](const auto& info) { return info.param.name; });

// The record is filled in by hand, to pair a signal that would otherwise count as a crash with a
// time limit that passed.
TEST(ChildRunCrash, AKillByTheTimeLimitIsNoCrashWhateverTheSignal) {
    harness::ChildRunRecord record;
    record.signal = SIGABRT;
    record.hit_time_limit = true;
    EXPECT_FALSE(harness::crash_signal(record));
}

TEST(ChildRunCrash, TheFailureNamesTheFirstRunThatCrashedAndItsSignal) {
    auto records = records_of(says("", "", 0));
    auto crashed = records_of(crashes());
    // The crashed run comes second, after one that exited with 0, so the failure must name child
    // run 2 and not the first in the list.
    records.insert(records.end(), crashed.begin(), crashed.end());
    EXPECT_EQ(harness::crash_failure(records), "the program under test crashed: child run 2 (" +
                                                   crashes_shown() + ") was killed by SIGSEGV");
    // Without the crashed run only the clean exit is left, and there is nothing to report.
    records.pop_back();
    EXPECT_EQ(harness::crash_failure(records), std::nullopt);
}

// A case that found nothing wrong: its child ran and ended by a fault.
void runs_a_crashing_child() {
    run_child(crashes(), "failed to run rook poll", harness::current_case());
}

// Keeps a copy of the last finished case's result, so it can be read after run_cases has returned.
// It stays empty if no case finished.
class LastResult final : public harness::RunListener {
public:
    void case_started(const harness::TestDescriptor&) override {}
    void case_running_long(const harness::TestDescriptor&) override {}
    void case_finished(const harness::CaseResult& finished) override { result = finished; }
    std::optional<harness::CaseResult> result;
};

// The whole way: a case run by the harness, whose child crashed, fails for it.
TEST(ChildRunCrash, FailsACaseThatFoundNothingWrong) {
    // The runner gets this descriptor by pointer, so it has to live until run_cases is done.
    constexpr harness::TestDescriptor crashing =
        describe_case("crashing", harness::adapt<runs_a_crashing_child>);
    LastResult listener;
    const std::vector<const harness::TestDescriptor*> cases{&crashing};
    harness::run_cases(cases, {}, listener);
    ASSERT_TRUE(listener.result);
    // The body of the case returned normally; the failure comes from the crash in its child's
    // record alone.
    EXPECT_EQ(listener.result->status, harness::CaseStatus::failed);
    ASSERT_TRUE(listener.result->failure);
    EXPECT_EQ(listener.result->failure->message, "the program under test crashed: child run 1 (" +
                                                     crashes_shown() + ") was killed by SIGSEGV");
}

TEST(RunForCleanUp, RecordsTheRunAndNeverFails) {
    harness::ChildRunLog log;
    harness::CaseContext context;
    context.child_runs = &log;
    // run_for_clean_up takes no context, so it can find the log only through the one installed
    // here.
    const harness::ScopedCaseContext installed(context);
    run_for_clean_up(crashes());
    process::Command missing;
    missing.program = "/nonexistent/rook.exe";
    // A program that cannot be started must not throw either: an exception would end the test
    // here.
    run_for_clean_up(missing);
    auto records = log.take();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(harness::crash_signal(records[0]), SIGSEGV);
    EXPECT_TRUE(records[1].not_run);
}

}  // namespace
}  // namespace handoff_integration
