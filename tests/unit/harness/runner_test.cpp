#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "handoff_integration/case_registry.hpp"
#include "harness/assertions.hpp"
#include "harness/runner.hpp"
#include "support/support.hpp"

using handoff_integration::describe_case;

namespace {

using namespace std::chrono_literals;
using harness::adapt;
using harness::CaseStatus;
using harness::TestDescriptor;

// Case bodies are plain functions, so what they share with a test lives here;
// each test starts from fresh values.
struct Shared {
    std::atomic<int> arrived{0};
    std::atomic<int> running{0};
    // Highest value running has reached; it is only raised during a test, never lowered.
    std::atomic<int> most_running{0};
    std::atomic<bool> long_run_told{false};
};
Shared shared;

using support::eventually;

// Passes only when four bodies overlap, since none can return before the fourth has arrived. The
// check is for equality, so a test must run exactly four cases with this body: with three, the
// count stops at 3 and all of them fail.
void meets_the_others() {
    shared.arrived += 1;
    if (!eventually([] { return shared.arrived.load() == 4; })) {
        harness::fail("the other cases never ran alongside this one");
    }
}

void counts_company() {
    int now = ++shared.running;
    int most = shared.most_running.load();
    // A failed exchange loads the current maximum into most, so the loop compares again with a
    // fresh value. With now 2 and most 1, if another thread stores 3 first, most becomes 3 and the
    // loop ends without overwriting it.
    while (now > most && !shared.most_running.compare_exchange_weak(most, now)) {
    }
    // Keeps the case open long enough for another to overlap it; without the pause, bodies on
    // several threads could each finish before the next began and the maximum would stay 1.
    std::this_thread::sleep_for(20ms);
    --shared.running;
}

// The flag is set by RecordingListener::case_running_long, so this passes only if the notice is
// delivered while the case is still running.
void waits_for_long_run_notice() {
    if (!eventually([] { return shared.long_run_told.load(); })) {
        harness::fail("no long-run notice arrived");
    }
}

void waits_for_stop() {
    if (!eventually([] { return harness::current_case().stop.stop_requested(); })) {
        harness::fail("the stop request never reached the case");
    }
}

// The check sits in the body because the context is meant to be seen from inside a case; a
// mismatch comes back to the test as a failed status.
void sees_seven_second_timeout() {
    harness::assert_eq(harness::current_case().run_timeout.count(), 7L);
}

void fails() {
    harness::fail("broken");
}

void records_a_crash() {
    harness::ChildRunRecord record;
    record.program = "/opt/rook.exe";
    record.args = {"poll", "x"};
    record.signal = SIGSEGV;
    harness::current_case().child_runs->add(std::move(record));
}

void records_a_crash_and_fails() {
    records_a_crash();
    harness::fail("its own check");
}

class RecordingListener : public harness::RunListener {
public:
    // Does nothing by default, so case_started can call it unchecked; an empty std::function would
    // throw. A test replaces it to act at the moment a case starts.
    std::function<void(const TestDescriptor&)> on_start = [](const TestDescriptor&) {};
    std::vector<std::string> events;

    void case_started(const TestDescriptor& test) override {
        events.push_back("started " + std::string(test.name));
        on_start(test);
    }
    void case_running_long(const TestDescriptor& test) override {
        // Logged before the flag is set, because the flag lets the waiting body end and "finished"
        // must come after "long".
        events.push_back("long " + std::string(test.name));
        shared.long_run_told = true;
    }
    void case_finished(const harness::CaseResult& result) override {
        events.push_back("finished " + std::string(result.test->name) +
                         (result.status == CaseStatus::passed ? " passed" : " failed"));
    }

    bool saw(const std::string& event) const {
        return std::find(events.begin(), events.end(), event) != events.end();
    }
};

class Runner : public testing::Test {
protected:
    void SetUp() override {
        shared.arrived = 0;
        shared.running = 0;
        shared.most_running = 0;
        shared.long_run_told = false;
    }

    // The outcome points back at the descriptors instead of naming them, so they must outlive it;
    // callers keep them as constants or locals of the test.
    harness::RunOutcome run(std::vector<const TestDescriptor*> cases,
                            harness::RunSettings settings = {}) {
        return harness::run_cases(cases, settings, listener);
    }

    RecordingListener listener;
};

constexpr TestDescriptor meet_a = describe_case("meet_a", adapt<meets_the_others>);
constexpr TestDescriptor meet_b = describe_case("meet_b", adapt<meets_the_others>);
constexpr TestDescriptor meet_c = describe_case("meet_c", adapt<meets_the_others>);
constexpr TestDescriptor meet_d = describe_case("meet_d", adapt<meets_the_others>);

TEST_F(Runner, RunsEveryCaseAtOnceByDefault) {
    auto outcome = run({&meet_a, &meet_b, &meet_c, &meet_d});
    ASSERT_EQ(outcome.results.size(), 4u);
    for (const auto& result : outcome.results) {
        // The message is streamed only when the expectation fails, so failure is not dereferenced
        // for a passed case.
        EXPECT_EQ(result.status, CaseStatus::passed)
            << result.test->name << ": " << result.failure->message;
    }
    EXPECT_TRUE(outcome.not_started.empty());
}

TEST_F(Runner, OneThreadRunsCasesOneAfterAnother) {
    // Five separate copies with one name. The vector is not resized after this, so the pointers
    // taken below stay valid.
    std::vector<TestDescriptor> cases(5, describe_case("company", adapt<counts_company>));
    std::vector<const TestDescriptor*> pointers;
    for (const auto& test : cases) {
        pointers.push_back(&test);
    }
    harness::RunSettings one_thread;
    one_thread.threads = 1;
    auto outcome = run(pointers, one_thread);
    EXPECT_EQ(outcome.results.size(), 5u);
    // Exactly 1: a 0 would mean that no body ran, a 2 that two overlapped.
    EXPECT_EQ(shared.most_running.load(), 1);
}

TEST_F(Runner, AFailureLeavesTheOtherCasesAlone) {
    constexpr TestDescriptor broken = describe_case("broken", adapt<fails>);
    // The meeting cases need all four of their number, so a run that stopped at the failure would
    // leave them waiting and failing too.
    auto outcome = run({&meet_a, &broken, &meet_b, &meet_c, &meet_d});
    ASSERT_EQ(outcome.results.size(), 5u);
    for (const auto& result : outcome.results) {
        bool should_fail = result.test == &broken;
        EXPECT_EQ(result.status, should_fail ? CaseStatus::failed : CaseStatus::passed)
            << result.test->name;
    }
    EXPECT_TRUE(listener.saw("finished broken failed"));
}

TEST_F(Runner, TellsOnceAboutACaseThatRunsLong) {
    constexpr TestDescriptor slow = describe_case("slow", adapt<waits_for_long_run_notice>);
    harness::RunSettings settings;
    settings.long_run_notice_after = 100ms;
    auto outcome = run({&slow}, settings);
    // The whole log is compared, so a second notice would show as an extra entry.
    EXPECT_EQ(listener.events,
              (std::vector<std::string>{"started slow", "long slow", "finished slow passed"}));
}

TEST_F(Runner, StopRequestReachesRunningCasesAndStartsNoMore) {
    std::stop_source interrupt;
    listener.on_start = [&](const TestDescriptor&) { interrupt.request_stop(); };
    constexpr TestDescriptor waiting = describe_case("waiting", adapt<waits_for_stop>);
    constexpr TestDescriptor later = describe_case("later", adapt<fails>);
    harness::RunSettings settings;
    settings.threads = 1;
    settings.context.stop = interrupt.get_token();
    auto outcome = run({&waiting, &later, &later}, settings);
    ASSERT_EQ(outcome.results.size(), 1u);
    // Its body returned success on the stop request: it judged nothing.
    EXPECT_EQ(outcome.results[0].status, CaseStatus::cancelled);
    EXPECT_EQ(outcome.not_started, (std::vector<const TestDescriptor*>{&later, &later}));
}

TEST_F(Runner, CasesSeeTheRunsContextAndOnlyThey) {
    constexpr TestDescriptor timeout = describe_case("timeout", adapt<sees_seven_second_timeout>);
    harness::RunSettings settings;
    settings.context.run_timeout = 7s;
    auto outcome = run({&timeout}, settings);
    ASSERT_EQ(outcome.results.size(), 1u);
    EXPECT_EQ(outcome.results[0].status, CaseStatus::passed);
    EXPECT_EQ(harness::current_case().run_timeout, harness::default_run_timeout);
    EXPECT_FALSE(harness::current_case().stop.stop_possible());
}

// The crash check comes after the case's own checks, whatever they said.
TEST_F(Runner, AChildThatCrashedFailsACaseThatFoundNothingWrong) {
    constexpr TestDescriptor quiet = describe_case("quiet", adapt<records_a_crash>);
    constexpr TestDescriptor loud = describe_case("loud", adapt<records_a_crash_and_fails>);
    harness::RunSettings one_thread;
    one_thread.threads = 1;
    auto outcome = run({&quiet, &loud}, one_thread);
    ASSERT_EQ(outcome.results.size(), 2u);
    EXPECT_EQ(outcome.results[0].status, CaseStatus::failed);
    ASSERT_TRUE(outcome.results[0].failure);
    EXPECT_EQ(outcome.results[0].failure->message,
              "the program under test crashed: child run 1 (/opt/rook.exe poll x) was killed by "
              "SIGSEGV");
    EXPECT_EQ(outcome.results[0].child_runs.size(), 1u);
    ASSERT_TRUE(outcome.results[1].failure);
    EXPECT_EQ(outcome.results[1].failure->message, "its own check");
}

TEST_F(Runner, NothingToRunIsNoError) {
    auto outcome = run({});
    EXPECT_TRUE(outcome.results.empty());
    EXPECT_TRUE(outcome.not_started.empty());
    EXPECT_TRUE(listener.events.empty());
}

}  // namespace
