#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "case_children.hpp"
#include "handoff_integration/case_registry.hpp"
#include "harness/assertions.hpp"
#include "harness/case_context.hpp"
#include "harness/runner.hpp"
#include "platform/process_exists.hpp"
#include "platform/process_facts.hpp"
#include "platform/process_handle.hpp"
#include "process/process.hpp"
#include "support/support.hpp"
#include "tempdir/temp_dir.hpp"

using handoff_integration::describe_case;

namespace {

using namespace std::chrono_literals;
using harness::adapt;
using harness::CaseStatus;
using harness::TestDescriptor;

// Ended: no such process, or one that has ended and that something has yet to
// collect.
bool gone(platform::ProcessId pid) {
    return !platform::process_exists(pid) || platform::is_zombie(pid) == true;
}

void kill_if_left(platform::ProcessId pid) {
    if (pid > 0 && !gone(pid)) {
        if (auto handle = platform::ProcessHandle::open(pid)) {
            (void)handle->kill();
        }
    }
}

// The helper left in the group, as the case saw it: its pid, and whether it was
// still alive when the case's own clean-up ran.
std::atomic<platform::ProcessId> helper{0};
std::atomic<bool> alive_at_clean_up{false};

// Checks at release, as a case's own clean-up (a live stop, say) would run.
struct CleanUpProbe {
    ~CleanUpProbe() {
        const platform::ProcessId pid = helper.load();
        alive_at_clean_up = pid > 0 && !gone(pid);
    }
};

// A program that leaves a helper in its own process group (no new session, stdio
// detached) and exits at once.
void leaves_a_helper_in_its_group() {
    CleanUpProbe probe;
    process::Command command = case_children::leaves_a_helper();
    command.time_limit = 60s;
    auto outcome = process::run(command, harness::current_case().stop);
    if (!outcome) {
        harness::fail("the child did not start");
    }
    process::RunResult& result = outcome.value();
    helper = static_cast<platform::ProcessId>(std::stoul(result.standard_output));
    harness::hold_until_case_ends(result.leftover_group);
}

constexpr TestDescriptor leaves_helper =
    describe_case("leaves_helper", adapt<leaves_a_helper_in_its_group>);

// The grandchild that a child past its time limit left, whether the case saw the run
// end by the limit, and the temporary directory both worked in.
std::atomic<platform::ProcessId> grandchild{0};
std::atomic<bool> limit_seen{false};
std::filesystem::path work_dir;

void runs_a_tree_past_its_limit() {
    auto state = tempdir::TempDir::create("harness-case-end-");
    if (!state) {
        harness::fail("no temporary directory");
    }
    const auto pid_file = state->path() / "sleep.pid";
    process::Command command = case_children::waits_beside_a_grandchild(pid_file);
    command.time_limit = 2s;
    // Windows keeps a directory that a live process works in from being removed.
    command.working_directory = state->path();
    work_dir = state->path();
    auto outcome = process::run(command, harness::current_case().stop);
    if (!outcome) {
        harness::fail("the child did not start");
    }
    limit_seen = outcome->timed_out;
    const std::string text = support::read_file(pid_file);
    if (!text.empty()) {
        grandchild = static_cast<platform::ProcessId>(std::stoul(text));
    }
}

constexpr TestDescriptor past_limit =
    describe_case("past_limit", adapt<runs_a_tree_past_its_limit>);

class NoListener final : public harness::RunListener {
public:
    void case_started(const TestDescriptor&) override {}
    void case_running_long(const TestDescriptor&) override {}
    void case_finished(const harness::CaseResult& result) override {
        passed = result.status == CaseStatus::passed;
    }
    bool passed = false;
};

TEST(CaseEnd, WhatARunLeftInItsGroupOutlivesTheRunButNotTheCase) {
    NoListener listener;
    std::vector<const TestDescriptor*> cases{&leaves_helper};
    harness::run_cases(cases, {}, listener);
    ASSERT_TRUE(listener.passed);
    ASSERT_GT(helper.load(), platform::ProcessId{0});
    EXPECT_TRUE(alive_at_clean_up) << "the helper was killed before the case's own clean-up";
    EXPECT_TRUE(support::eventually([] { return gone(helper.load()); }))
        << "the helper outlived its case: pid " << helper.load();
    kill_if_left(helper.load());
}

// The limit ends the child's whole tree, not the child alone: a grandchild that
// holds the child's output open would otherwise outlive the case.
TEST(CaseEnd, ATimeLimitEndsTheChildsWholeTree) {
    NoListener listener;
    std::vector<const TestDescriptor*> cases{&past_limit};
    harness::run_cases(cases, {}, listener);
    ASSERT_TRUE(listener.passed);
    EXPECT_TRUE(limit_seen);
    ASSERT_GT(grandchild.load(), platform::ProcessId{0})
        << "the child never said its grandchild's id";
    EXPECT_TRUE(support::eventually([] { return gone(grandchild.load()); }))
        << "the grandchild outlived the time limit: pid " << grandchild.load();
    EXPECT_FALSE(std::filesystem::exists(work_dir)) << work_dir;
    kill_if_left(grandchild.load());
}

}  // namespace
