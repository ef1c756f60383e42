#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "handoff_integration/case_registry.hpp"
#include "harness/assertions.hpp"
#include "harness/case_context.hpp"
#include "harness/runner.hpp"
#include "platform/process_facts.hpp"
#include "process/process.hpp"
#include "support/support.hpp"

using handoff_integration::describe_case;

namespace {

using namespace std::chrono_literals;
using harness::adapt;
using harness::CaseStatus;
using harness::TestDescriptor;

// Ended: no such process, or a zombie its new parent has yet to collect.
bool gone(pid_t pid) {
    if (kill(pid, 0) != 0 && errno == ESRCH) {
        return true;
    }
    return platform::is_zombie(pid) == true;
}

// The helper left in the group, as the case saw it: its pid, and whether it was
// still alive when the case's own clean-up ran.
std::atomic<pid_t> helper{-1};
std::atomic<bool> alive_at_clean_up{false};

// Checks at release, as a case's own clean-up (a live stop, say) would run.
struct CleanUpProbe {
    ~CleanUpProbe() {
        pid_t pid = helper.load();
        alive_at_clean_up = pid > 0 && !gone(pid);
    }
};

// A program that leaves a helper in its own process group (no new session, stdio
// detached) and exits at once.
void leaves_a_helper_in_its_group() {
    CleanUpProbe probe;
    process::Command command;
    command.program = "/bin/sh";
    command.arg("-c").arg("sleep 1000 </dev/null >/dev/null 2>&1 & echo $!");
    command.time_limit = 60s;
    auto outcome = process::run(command, harness::current_case().stop);
    if (!outcome) {
        harness::fail("the shell did not start");
    }
    process::RunResult& result = outcome.value();
    helper = std::stoi(result.standard_output);
    harness::hold_until_case_ends(result.leftover_group);
}

constexpr TestDescriptor leaves_helper =
    describe_case("leaves_helper", adapt<leaves_a_helper_in_its_group>);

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
    ASSERT_GT(helper.load(), 0);
    EXPECT_TRUE(alive_at_clean_up) << "the helper was killed before the case's own clean-up";
    EXPECT_TRUE(support::eventually([] { return gone(helper.load()); }))
        << "the helper outlived its case: pid " << helper.load();
    if (!gone(helper.load())) {
        kill(helper.load(), SIGKILL);
    }
}

}  // namespace
