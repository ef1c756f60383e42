/*
 * Checks the text of harness assertion failures and the two steps that settle a test case.
 * harness::run_body runs a body and returns nullopt if it succeeded, or else a failure with a
 * message and, for a harness assertion, a source position. harness::judge then weighs that
 * optional failure against the ExpectedFailure of the case, where nullopt again means a pass.
 * Small bodies defined here end in the different ways run_body must tell apart, while a table
 * feeds judge directly.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <source_location>
#include <stdexcept>
#include <string>

#include "handoff_integration/case_registry.hpp"
#include "harness/assertions.hpp"
#include "harness/case_result.hpp"

using handoff_integration::describe_case;

namespace {

using harness::adapt;
using harness::CaseFailure;
using harness::ExpectedFailure;
using harness::TestDescriptor;

TEST(AssertionMessage, HasTheStandardFormWithAndWithoutMessage) {
    EXPECT_EQ(harness::comparison_message("==", "1", "2", ""),
              "assertion `left == right` failed\n  left: 1\n right: 2");
    EXPECT_EQ(harness::comparison_message("!=", "\"a\"", "\"a\"", "names must differ"),
              "assertion `left != right` failed: names must differ\n  left: \"a\"\n right: \"a\"");
}

TEST(AssertionMessage, FixtureFormJoinsMessageAndError) {
    try {
        harness::fail_with_error("failed to copy test binary", "No such file or directory");
        // Reached only if no exception was thrown; without it, a fail_with_error that returned
        // would let the test pass unnoticed.
        FAIL() << "fail_with_error returned";
    } catch (const harness::AssertionFailure& failure) {
        EXPECT_STREQ(failure.what(), "failed to copy test binary: No such file or directory");
    }
}

TEST(AssertionMessage, ComparisonsRenderValuesAndPassWhenTheyHold) {
    EXPECT_NO_THROW(harness::assert_eq(std::string("same"), "same"));
    EXPECT_NO_THROW(harness::assert_ne(1, 2));
    try {
        harness::assert_eq(std::string("a\"b"), std::string("c"), "exit text");
        FAIL() << "assert_eq passed on different values";
    } catch (const harness::AssertionFailure& failure) {
        // Strings are rendered quoted and escaped: the three characters a"b appear as "a\"b", and
        // the extra message follows the word failed.
        EXPECT_STREQ(
            failure.what(),
            "assertion `left == right` failed: exit text\n  left: \"a\\\"b\"\n right: \"c\"");
    }
    EXPECT_THROW(harness::assert_ne(3, 3), harness::AssertionFailure);
}

void passes() {}
// Where fails_assertion claims to fail; the harness must report exactly this.
constexpr std::source_location failing_spot = std::source_location::current();
void fails_assertion() {
    // Passes the position explicitly, so the test can compare file, line and column with a known
    // value and doesn't depend on where this call stands.
    harness::assert_eq(1, 2, {}, failing_spot);
}
void throws_standard() {
    throw std::runtime_error("disk on fire");
}
void throws_other() {
    throw 42;
}
int returns_five() {
    return 5;
}
int returns_zero() {
    return 0;
}

TEST(RunBody, ReportsHowTheBodyEnded) {
    EXPECT_EQ(harness::run_body(describe_case("case", adapt<passes>)), std::nullopt);
    // A body that returns int counts as passed on 0, like a process exit status; the 5 below is a
    // failure whose message quotes the number.
    EXPECT_EQ(harness::run_body(describe_case("case", adapt<returns_zero>)), std::nullopt);

    auto returned = harness::run_body(describe_case("case", adapt<returns_five>));
    ASSERT_TRUE(returned);
    EXPECT_EQ(returned->message,
              "the test returned a termination value with a non-zero status code (5) which "
              "indicates a failure");
    // No position here, nor for the std::runtime_error below: neither a return value nor a
    // standard exception carries a source location.
    EXPECT_FALSE(returned->where);

    auto thrown = harness::run_body(describe_case("case", adapt<throws_standard>));
    ASSERT_TRUE(thrown);
    EXPECT_EQ(thrown->message, "disk on fire");
    EXPECT_FALSE(thrown->where);

    auto odd = harness::run_body(describe_case("case", adapt<throws_other>));
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->message, "the test threw an exception that is not a std::exception");

    auto missing = harness::run_body(describe_case("empty"));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->message, "the test has no function to run");
}

void fails_with_a_nul_in_the_message() {
    // The explicit length is needed because the const char* constructor would stop at the NUL. The
    // 30 is made up of 8 characters before the NUL, the NUL itself and 21 after it.
    harness::fail(std::string("stderr=a\0b\n  left: 1\n right: 2", 30));
}

TEST(RunBody, KeepsEveryByteOfTheMessagePastANul) {
    auto failed = harness::run_body(describe_case("case", adapt<fails_with_a_nul_in_the_message>));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->message, std::string("stderr=a\0b\n  left: 1\n right: 2", 30));
}

TEST(RunBody, GivesTheAssertionsPosition) {
    auto failed = harness::run_body(describe_case("case", adapt<fails_assertion>));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->message, "assertion `left == right` failed\n  left: 1\n right: 2");
    ASSERT_TRUE(failed->where);
    EXPECT_EQ(failed->where->file, failing_spot.file_name());
    EXPECT_EQ(failed->where->line, failing_spot.line());
    EXPECT_EQ(failed->where->column, failing_spot.column());
    EXPECT_EQ(harness::to_string(harness::SourcePosition{"a/b.cpp", 12, 5}), "a/b.cpp:12:5");
}

// observed is what judge is given and verdict what it must return: with mode any, an observed
// "broken" and no verdict mean that the failure was turned into a pass.
struct Expectation {
    const char* name;
    ExpectedFailure expected;
    std::optional<std::string> observed;  // the body's failure message, if it failed
    std::optional<std::string> verdict;   // text in the case's failure, if it fails

    // GoogleTest finds this through argument-dependent lookup and prints the name instead of the
    // raw bytes of the struct.
    friend void PrintTo(const Expectation& param, std::ostream* out) { *out << param.name; }
};

class Judging : public testing::TestWithParam<Expectation> {};

TEST_P(Judging, AppliesTheExpectedFailure) {
    std::optional<CaseFailure> observed;
    if (GetParam().observed) {
        observed = CaseFailure{*GetParam().observed, harness::SourcePosition{"f.cpp", 3, 4}};
    }
    auto verdict = harness::judge(GetParam().expected, observed);
    if (!GetParam().verdict) {
        // The streamed text is evaluated only when the check fails, that is when verdict holds a
        // value, so the dereference is valid.
        EXPECT_EQ(verdict, std::nullopt) << verdict->message;
        return;
    }
    ASSERT_TRUE(verdict);
    EXPECT_EQ(verdict->message, *GetParam().verdict);
}

using Mode = ExpectedFailure::Mode;

// With no expectation a failure goes through unchanged. With mode any, failure and success trade
// places, and with_message also needs the text as a case-sensitive substring: boom matches "a boom
// here" but not "BOOM".
INSTANTIATE_TEST_SUITE_P(
    ExpectedFailures, Judging,
    testing::Values(
        Expectation{"none_passes", {}, std::nullopt, std::nullopt},
        Expectation{"none_fails", {}, "broken", "broken"},
        Expectation{"any_turns_failure_into_pass", {Mode::any, {}}, "broken", std::nullopt},
        Expectation{"any_fails_on_success",
                    {Mode::any, {}},
                    std::nullopt,
                    "the test did not fail as expected"},
        Expectation{"message_contained", {Mode::with_message, "boom"}, "a boom here", std::nullopt},
        Expectation{"message_is_case_sensitive",
                    {Mode::with_message, "boom"},
                    "BOOM",
                    "the failure message did not contain the expected text\n"
                    "  failure message: \"BOOM\"\n"
                    "    expected text: \"boom\""},
        Expectation{"message_wanted_but_passed",
                    {Mode::with_message, "boom"},
                    std::nullopt,
                    "the test did not fail as expected (expected a failure message containing "
                    "\"boom\")"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
