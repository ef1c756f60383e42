// A demo table with every kind of outcome, run as a child process by the tests; built
// a second time as a table that tests a program, whose built-in path is missing.
#include <stdexcept>
#include <string>

#include "handoff_integration/case_registry.hpp"
#include "harness/assertions.hpp"
#include "harness/case_context.hpp"
#include "harness/harness.hpp"

using handoff_integration::describe_case;
using handoff_integration::expecting_failure;
using handoff_integration::ignored;
using handoff_integration::not_run;

namespace {

using harness::adapt;

void adds_numbers() {
    harness::assert_eq(2 + 2, 4);
}

void compares_strings_and_fails() {
    harness::assert_eq(std::string("left value"), std::string("right value"), "words differ");
}

// The text after "boom" shows that a part of the message satisfies expecting_failure("boom"),
// whereas "bang" under the same expectation counts as a failure.
void fails_with_boom() {
    harness::fail("boom: it went off");
}

void fails_with_bang() {
    harness::fail("bang");
}

// Both ignored cases share this body, so --include-ignored raises the passed count from 4 to 6.
void passes() {}

// Stays uncalled even under --include-ignored; a call would add a sixth failure to that run.
void must_not_be_called() {
    harness::fail("a no-run case was called");
}

void run_timeout_is_default() {
    harness::assert_eq(harness::current_case().run_timeout.count(), 30L);
    harness::assert_eq(harness::current_case().stop.stop_possible(), true,
                       "the case carries the run's stop token");
}

int returns_three() {
    return 3;
}

// The characters & and < are markup in XML, so the JUnit report has to escape them for this
// message to survive.
void throws_runtime_error() {
    throw std::runtime_error("disk on fire & <smoke>");
}

// An int does not derive from std::exception, so a handler for that type does not catch it.
void throws_non_standard() {
    throw 42;
}

// Order and outcomes are both relied on: the listing follows this order, and a default run yields
// 4 passed, 5 failed and 3 ignored.
constexpr harness::TestDescriptor cases[] = {
    describe_case("adds_numbers", adapt<adds_numbers>),
    describe_case("compares_strings_and_fails", adapt<compares_strings_and_fails>),
    describe_case("expects_any_failure", adapt<fails_with_bang>, expecting_failure()),
    describe_case("expects_failure_message", adapt<fails_with_boom>, expecting_failure("boom")),
    describe_case("expects_failure_message_but_differs", adapt<fails_with_bang>,
                  expecting_failure("boom")),
    describe_case("ignored_with_reason", adapt<passes>, ignored("needs a network")),
    describe_case("ignored_without_reason", adapt<passes>, ignored()),
    describe_case("no_run_case", adapt<must_not_be_called>, not_run()),
    describe_case("returns_non_zero_status", adapt<returns_three>),
    describe_case("run_timeout_is_default", adapt<run_timeout_is_default>),
    describe_case("throws_non_standard", adapt<throws_non_standard>),
    describe_case("throws_runtime_error", adapt<throws_runtime_error>),
};

}  // namespace

int main(int argc, char** argv) {
#ifdef HARNESS_DEMO_PROGRAM_UNDER_TEST
    // The same table judging a program, chosen as the integration suites choose theirs.
    return harness::run_main(
        cases, {HARNESS_DEMO_PROGRAM_UNDER_TEST, "rook.exe", "HARNESS_DEMO_ROOK_EXE"}, argc, argv);
#else
    return harness::run_main(cases, argc, argv);
#endif
}
