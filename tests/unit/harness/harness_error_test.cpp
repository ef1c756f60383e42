/*
 * Pins down what a user sees when the harness itself fails: the text tell() writes for each kind
 * of HarnessError, the status exit_status() gives for it, and the message run_broken() builds from
 * a platform::SystemError.
 */
#include "harness/harness_error.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <system_error>

namespace {

using harness::HarnessError;

struct Told {
    // Becomes the end of the generated test's name, so it must be unique and hold only letters,
    // digits and underscores.
    const char* label;
    HarnessError error;
    std::string text;
    int status;
};

class TellingTheUser : public testing::TestWithParam<Told> {};

TEST_P(TellingTheUser, WritesOneMessageAndGivesItsStatus) {
    std::ostringstream out;
    harness::tell(out, GetParam().error, "suite");
    EXPECT_EQ(out.str(), GetParam().text);
    EXPECT_EQ(harness::exit_status(GetParam().error), GetParam().status);
}

// The last two rows share one message, so the kind alone turns "error:" with status 4 into
// "warning:" with status 0. Only the usage row expects the help hint, which carries the "suite"
// passed to tell().
INSTANTIATE_TEST_SUITE_P(
    Kinds, TellingTheUser,
    testing::Values(
        Told{"usage", harness::usage_error("unrecognized option '--x'"),
             "error: unrecognized option '--x'\nRun 'suite --help' for the options.\n", 2},
        Told{"run_broken", harness::run_broken("the listing could not be written"),
             "error: the listing could not be written\n", 3},
        Told{"no_tests", {HarnessError::Kind::no_tests, "no test case was selected"},
             "error: no test case was selected\n", 4},
        Told{"warning", {HarnessError::Kind::warning, "no test case was selected"},
             "warning: no test case was selected\n", 0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(PlatformFailure, IsWordedWithTheObjectQuotedAndTheBareReason) {
    const platform::SystemError error{std::make_error_code(std::errc::no_such_file_or_directory),
                                      "create a temporary directory in", "/no/tmp"};
    EXPECT_EQ(harness::run_broken("cannot", error).message,
              "cannot create a temporary directory in \"/no/tmp\": No such file or directory");
    // With an empty object, the reason must follow the action directly, with no empty quotes
    // between them.
    const platform::SystemError without_object{
        std::make_error_code(std::errc::resource_unavailable_try_again), "start the watcher", {}};
    EXPECT_EQ(harness::run_broken("cannot", without_object),
              harness::run_broken("cannot start the watcher: Resource temporarily unavailable",
                                  without_object.code));
}

}  // namespace
