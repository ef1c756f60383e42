/*
 * Checks how a command line turns into harness options, with one table of lines that parse and one
 * of lines that are refused. A row of the first table builds its expected value through with(),
 * which starts from default options and applies one change, and the parsed result must equal it as
 * a whole. A row of the second gives the message that usage_error must wrap to equal the parser's
 * error. Both tables go through the same parse() helper, whose result holds either options or an
 * error. The tests share no state, so rows can be added or reordered freely.
 */
#include <gtest/gtest.h>

#include <string_view>
#include <variant>
#include <vector>

#include "harness/options.hpp"
#include "options_with.hpp"

namespace {

using harness::ColorChoice;
using harness::IgnoredCases;
using harness::Options;
using harness::ReportFormat;

// Gives both test bodies one short way to call the parser; the result is a variant, so a caller
// has to check which alternative it holds before reading it.
harness::HarnessResult<Options> parse(const std::vector<std::string_view>& args) {
    return harness::parse_options(args);
}

struct ValidLine {
    // Becomes the last part of the test's name, so it must be unique within the table and made of
    // letters, digits and underscores, or GoogleTest refuses the suite.
    const char* name;
    // These views own no text. The rows fill them from string literals, which live as long as the
    // program; a view of a temporary string would dangle by the time the test runs.
    std::vector<std::string_view> args;
    Options expected;

    friend void PrintTo(const ValidLine& param, std::ostream* out) { *out << param.name; }
};

class ValidCommandLine : public testing::TestWithParam<ValidLine> {};

TEST_P(ValidCommandLine, ParsesIntoOptions) {
    auto parsed = parse(GetParam().args);
    // Stops the test here when parsing failed, since std::get<Options> below would throw on a
    // variant that holds the error. The message is built only on failure, when the error is there
    // to be read.
    ASSERT_TRUE(std::holds_alternative<Options>(parsed))
        << std::get<harness::HarnessError>(parsed).message;
    // The options are compared as one value, so an expected value must also name what an option
    // sets indirectly, as --shuffle-seed does with shuffle. Wrapping the comparison in EXPECT_TRUE
    // means that a failure does not print the two values.
    EXPECT_TRUE(std::get<Options>(parsed) == GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Options, ValidCommandLine,
    testing::Values(
        ValidLine{"nothing", {}, Options{}},
        ValidLine{"filters", {"alpha", "beta"}, with([](Options& o) {
                      // Words that do not start with a dash become filters, in the order given.
                      o.filters = {"alpha", "beta"};
                  })},
        ValidLine{"lone_dash_is_a_filter", {"-"}, with([](Options& o) { o.filters = {"-"}; })},
        ValidLine{"exact_and_skips_in_both_forms",
                  {"--exact", "--skip", "x", "--skip=y"},
                  with([](Options& o) {
                      // --exact takes no value, so the --skip after it is read as an option of its
                      // own.
                      o.exact = true;
                      // The two spellings add to one list: "--skip x" gives x, then "--skip=y"
                      // appends y instead of replacing it.
                      o.skips = {"x", "y"};
                  })},
        ValidLine{
            "ignored", {"--ignored"}, with([](Options& o) { o.ignored = IgnoredCases::run_only; })},
        ValidLine{"include_ignored", {"--include-ignored"}, with([](Options& o) {
                      // Both ignored modes are values of the one field o.ignored, which cannot
                      // hold the two at once; the row both_ignored_modes expects an error for that
                      // pair.
                      o.ignored = IgnoredCases::run_too;
                  })},
        ValidLine{"list", {"--list"}, with([](Options& o) { o.list = true; })},
        ValidLine{"help_short", {"-h"}, with([](Options& o) { o.help = true; })},
        ValidLine{"threads", {"--test-threads", "3"}, with([](Options& o) { o.test_threads = 3; })},
        ValidLine{
            "threads_inline", {"--test-threads=3"}, with([](Options& o) { o.test_threads = 3; })},
        ValidLine{"format_json", {"--format", "json"}, with([](Options& o) {
                      o.format = ReportFormat::json;
                  })},
        ValidLine{
            "quiet_is_terse", {"-q"}, with([](Options& o) { o.format = ReportFormat::terse; })},
        ValidLine{"quiet_over_pretty", {"--format=pretty", "--quiet"}, with([](Options& o) {
                      // --quiet comes after --format=pretty here and turns it into terse.
                      o.format = ReportFormat::terse;
                  })},
        ValidLine{"junit_beats_quiet", {"-q", "--format", "junit"}, with([](Options& o) {
                      // With -q first and the format after it, junit stands and nothing of terse
                      // is left.
                      o.format = ReportFormat::junit;
                  })},
        ValidLine{"last_format_wins",
                  {"--format", "json", "--format", "junit"},
                  with([](Options& o) { o.format = ReportFormat::junit; })},
        ValidLine{
            "color", {"--color", "never"}, with([](Options& o) { o.color = ColorChoice::never; })},
        ValidLine{"run_timeout", {"--run-timeout", "7"}, with([](Options& o) {
                      o.run_timeout = std::chrono::seconds(7);
                  })},
        ValidLine{"run_timeout_largest", {"--run-timeout", "31536000"}, with([](Options& o) {
                      // The bound itself is accepted: 31536000 seconds is 365 * 24 * 60 * 60, and
                      // 31536001 is refused in the table below. A change of max_run_timeout has to
                      // be followed in this row and in the messages there.
                      o.run_timeout = harness::max_run_timeout;
                  })},
        ValidLine{"logfile_defaults_to_junit", {"--logfile", "r.xml"}, with([](Options& o) {
                      // logfile_format is not set here, so the parser must leave it at its default
                      // when --logfile stands alone.
                      o.logfile = "r.xml";
                  })},
        ValidLine{
            "logfile_json", {"--logfile=r.json", "--logfile-format", "json"}, with([](Options& o) {
                o.logfile = "r.json";
                o.logfile_format = ReportFormat::json;
            })},
        ValidLine{"shuffle", {"--shuffle"}, with([](Options& o) { o.shuffle = true; })},
        ValidLine{"shuffle_seed_implies_shuffle", {"--shuffle-seed", "0"}, with([](Options& o) {
                      // A seed turns shuffling on without --shuffle being given.
                      o.shuffle = true;
                      // Zero is a seed like any other and must not be taken for "no seed given".
                      o.shuffle_seed = 0;
                  })},
        ValidLine{
            "shuffle_seed_largest", {"--shuffle-seed=18446744073709551615"}, with([](Options& o) {
                o.shuffle = true;
                // This is 2^64 - 1, the largest value 64 unsigned bits hold. One more,
                // 18446744073709551616, is expected to be refused rather than to wrap around to 0.
                o.shuffle_seed = 18446744073709551615ULL;
            })},
        ValidLine{"report_details",
                  {"--report-time", "--show-output", "--fail-if-no-tests"},
                  with([](Options& o) {
                      o.report_time = true;
                      o.show_output = true;
                      o.fail_if_no_tests = true;
                  })},
        ValidLine{"keep_sandbox", {"--keep-sandbox"},
                  with([](Options& o) { o.keep_sandbox = true; })},
        ValidLine{"logfile_named_like_an_option_after_equals",
                  {"--logfile=--report-time"},
                  with([](Options& o) { o.logfile = "--report-time"; })},
        ValidLine{"skip_pattern_that_is_no_option", {"--skip", "-x"}, with([](Options& o) {
                      // "-x" is accepted as the value because this executable has no such option.
                      // "--skip -q" is refused in the table below, since -q is one.
                      o.skips = {"-x"};
                  })},
        ValidLine{"program", {"--program", "../rook.exe"}, with([](Options& o) {
                      // The path is kept as typed; parsing neither resolves it nor looks for the
                      // file.
                      o.program = "../rook.exe";
                  })},
        ValidLine{"version", {"--version"}, with([](Options& o) { o.version = true; })},
        ValidLine{
            "double_dash_ends_options", {"--exact", "--", "--list", "-q"}, with([](Options& o) {
                // Options before the double dash still count as options.
                o.exact = true;
                // After the double dash, words that would otherwise be options are taken as
                // filters unchanged, and the double dash itself is dropped.
                o.filters = {"--list", "-q"};
            })}),
    [](const auto& info) { return info.param.name; });

struct InvalidLine {
    const char* name;
    std::vector<std::string_view> args;
    // The full text handed to usage_error, not a fragment to search for, so any change of wording
    // in the parser must be made here as well.
    const char* message;

    friend void PrintTo(const InvalidLine& param, std::ostream* out) { *out << param.name; }
};

class InvalidCommandLine : public testing::TestWithParam<InvalidLine> {};

TEST_P(InvalidCommandLine, IsAUsageError) {
    auto parsed = parse(GetParam().args);
    ASSERT_TRUE(std::holds_alternative<harness::HarnessError>(parsed));
    // Comparing with a whole usage_error checks more than the text: an error built as another kind
    // with the same message is meant to differ.
    EXPECT_EQ(std::get<harness::HarnessError>(parsed), harness::usage_error(GetParam().message));
}

// An unknown option is quoted as typed, value included ('--nope=1'), while a known flag given a
// value is named without it. "--test-threads=" has a value, the empty one, and so is invalid,
// whereas "--skip" at the end of the line has none and is missing. Numbers must be digits to their
// last character: "4x" and "1.5" are refused, not cut to 4 and 1. The last row gives the two
// ignored modes in the opposite order to the message, whose wording is fixed.
INSTANTIATE_TEST_SUITE_P(
    Options, InvalidCommandLine,
    testing::Values(
        InvalidLine{"unknown_long", {"--bogus"}, "unrecognized option '--bogus'"},
        InvalidLine{"unknown_short", {"-x"}, "unrecognized option '-x'"},
        InvalidLine{"unknown_with_value", {"--nope=1"}, "unrecognized option '--nope=1'"},
        InvalidLine{"flag_with_value", {"--exact=yes"}, "option --exact takes no value"},
        InvalidLine{"missing_value", {"--skip"}, "option --skip requires a value"},
        // The next word is an option of this executable, not the value the user forgot.
        InvalidLine{"option_as_value",
                    {"--logfile", "--report-time"},
                    "option --logfile requires a value"},
        InvalidLine{"option_with_value_as_value",
                    {"--program", "--format=json"},
                    "option --program requires a value"},
        InvalidLine{"short_option_as_value", {"--skip", "-q"}, "option --skip requires a value"},
        InvalidLine{"double_dash_as_value", {"--format", "--"}, "option --format requires a value"},
        InvalidLine{"zero_threads",
                    {"--test-threads", "0"},
                    "invalid value '0' for --test-threads: expected a positive integer"},
        InvalidLine{"negative_threads",
                    {"--test-threads=-2"},
                    "invalid value '-2' for --test-threads: expected a positive integer"},
        InvalidLine{"threads_with_suffix",
                    {"--test-threads", "4x"},
                    "invalid value '4x' for --test-threads: expected a positive integer"},
        InvalidLine{"empty_threads",
                    {"--test-threads="},
                    "invalid value '' for --test-threads: expected a positive integer"},
        InvalidLine{"unknown_format",
                    {"--format", "xml"},
                    "invalid value 'xml' for --format: expected pretty, terse, json or junit"},
        InvalidLine{"logfile_format_pretty",
                    {"--logfile-format", "pretty"},
                    "invalid value 'pretty' for --logfile-format: expected json or junit"},
        InvalidLine{"empty_logfile",
                    {"--logfile="},
                    "invalid value '' for --logfile: expected a file name"},
        InvalidLine{"negative_seed",
                    {"--shuffle-seed", "-1"},
                    "invalid value '-1' for --shuffle-seed: expected a whole number from 0 to "
                    "18446744073709551615"},
        InvalidLine{"seed_too_large",
                    {"--shuffle-seed", "18446744073709551616"},
                    "invalid value '18446744073709551616' for --shuffle-seed: expected a whole "
                    "number from 0 to 18446744073709551615"},
        InvalidLine{"unknown_color",
                    {"--color", "sometimes"},
                    "invalid value 'sometimes' for --color: expected auto, always or never"},
        InvalidLine{"zero_timeout",
                    {"--run-timeout", "0"},
                    "invalid value '0' for --run-timeout: expected a whole number of seconds "
                    "from 1 to 31536000"},
        InvalidLine{"fractional_timeout",
                    {"--run-timeout", "1.5"},
                    "invalid value '1.5' for --run-timeout: expected a whole number of seconds "
                    "from 1 to 31536000"},
        InvalidLine{"timeout_beyond_a_year",
                    {"--run-timeout", "31536001"},
                    "invalid value '31536001' for --run-timeout: expected a whole number of "
                    "seconds from 1 to 31536000"},
        InvalidLine{"timeout_overflowing",
                    {"--run-timeout", "99999999999999999999999"},
                    "invalid value '99999999999999999999999' for --run-timeout: expected a whole "
                    "number of seconds from 1 to 31536000"},
        InvalidLine{"both_ignored_modes",
                    {"--include-ignored", "--ignored"},
                    "the options --ignored and --include-ignored are mutually exclusive"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
