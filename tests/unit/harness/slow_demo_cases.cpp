// A demo table of cases that take time: four one-second sleepers and two quick
// failures to show that a run lasts about as long as its longest case, an ignored
// case that waits on a child process until the run is interrupted, and an ignored
// case that watches until the run is told to stop and then returns as if all went
// well, as a case whose watch ends early on the stop request does.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <variant>

#include "case_children.hpp"
#include "handoff_integration/case_registry.hpp"
#include "harness/assertions.hpp"
#include "harness/case_context.hpp"
#include "harness/harness.hpp"
#include "process/process.hpp"
#include "support/support.hpp"
#include "tempdir/temp_dir.hpp"
#include "text/utf8.hpp"

using handoff_integration::describe_case;
using handoff_integration::ignored;

namespace {

using harness::adapt;

void sleeps_one_second() {
    std::this_thread::sleep_for(std::chrono::seconds(1));
}

void fails_quickly() {
    harness::fail("failed on purpose");
}

void throws_quickly() {
    throw std::runtime_error("thrown on purpose");
}

// Leaves, in the directory named by HARNESS_DEMO_STATE, the path of its own
// temporary directory ("tempdir") and the id of the grandchild its child leaves
// ("sleep.pid"), so that a test can check both are gone after an interruption.
void waits_for_interrupt() {
    const char* state = std::getenv("HARNESS_DEMO_STATE");
    if (state == nullptr) {
        harness::fail("HARNESS_DEMO_STATE is not set");
    }
    const std::filesystem::path state_dir = text::path_from_utf8(state);
    auto created = tempdir::TempDir::create("harness-demo-");
    if (!created) {
        harness::fail_with_error("failed to create a temporary directory",
                                 created.error().code.message());
    }
    const tempdir::TempDir& owned = created.value();
    std::ofstream(state_dir / "tempdir", std::ios::binary) << owned.path().string();

    // Windows keeps a directory that a live process works in from being removed.
    process::Command sleeper = case_children::waits_beside_a_grandchild(state_dir / "sleep.pid");
    sleeper.working_directory = owned.path();
    auto ran = process::run(sleeper, harness::current_case().stop, harness::current_case().groups);
    if (!ran) {
        harness::fail_with_error("the sleeping child did not finish", ran.error().message());
    }
    harness::fail("the sleeping child ended without being interrupted");
}

// Leaves "watching" in the directory named by HARNESS_DEMO_STATE once it watches.
void returns_when_stopped() {
    const char* state = std::getenv("HARNESS_DEMO_STATE");
    if (state == nullptr) {
        harness::fail("HARNESS_DEMO_STATE is not set");
    }
    const std::filesystem::path state_dir = text::path_from_utf8(state);
    std::ofstream(state_dir / "watching") << "watching\n";
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!harness::current_case().stop.stop_requested()) {
        if (std::chrono::steady_clock::now() > give_up) {
            harness::fail("the run was not told to stop within 60 seconds");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

constexpr harness::TestDescriptor cases[] = {
    describe_case("fails_quickly", adapt<fails_quickly>),
    describe_case("interrupt_waits_for_stop", adapt<waits_for_interrupt>,
                  ignored("runs until interrupted")),
    describe_case("returns_when_stopped", adapt<returns_when_stopped>,
                  ignored("runs until interrupted")),
    describe_case("sleeps_1s_a", adapt<sleeps_one_second>),
    describe_case("sleeps_1s_b", adapt<sleeps_one_second>),
    describe_case("sleeps_1s_c", adapt<sleeps_one_second>),
    describe_case("sleeps_1s_d", adapt<sleeps_one_second>),
    describe_case("throws_quickly", adapt<throws_quickly>),
};

}  // namespace

int main(int argc, char** argv) {
    return harness::run_main(cases, argc, argv);
}
