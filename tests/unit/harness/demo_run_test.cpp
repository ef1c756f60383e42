#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "demo_process.hpp"
#include "handoff_integration/case_registry.hpp"
#include "harness/human_reporter.hpp"
#include "harness/json_reporter.hpp"
#include "harness/junit_reporter.hpp"
#include "harness/reporter.hpp"
#include "support/support.hpp"
#include "tempdir/temp_dir.hpp"
#include "text/utf8.hpp"

using handoff_integration::describe_case;

namespace {

using nlohmann::json;

using support::contains;
using support::lines_of;

// Compares whole lines, so "test ignored_without_reason ... ignored" is not satisfied by a line
// that goes on with a reason.
bool has_line(const std::string& text, const std::string& line) {
    auto lines = lines_of(text);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Whether `pattern` matches `text` from `at` on, where '#' stands for one or more digits.
bool matches_at(std::string_view text, std::size_t at, std::string_view pattern) {
    // Walks the pattern while `at` moves through the text. For ".cpp:#:#" on ".cpp:25:5", the
    // first '#' consumes "25", the colon matches itself and the second '#' consumes "5".
    for (char wanted : pattern) {
        if (wanted != '#') {
            // The bounds test comes first, so a text that ends before the pattern does is a
            // mismatch and not a read past the end.
            if (at >= text.size() || text[at] != wanted) {
                return false;
            }
            ++at;
            continue;
        }
        // Takes the longest run of digits and does not backtrack, so a pattern with a digit right
        // after '#' cannot match.
        std::size_t digits = at;
        // The cast matters because std::isdigit is undefined for negative values, which a plain
        // char may hold for bytes above 127.
        while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) {
            ++digits;
        }
        // A '#' needs at least one digit; without this check "#.#s" would match ".s".
        if (digits == at) {
            return false;
        }
        at = digits;
    }
    // Running out of pattern is a match even when text remains, which lets the caller search for a
    // fragment.
    return true;
}

// Like contains(), with '#' in `pattern` standing for a number.
bool contains_pattern(const std::string& text, std::string_view pattern) {
    // Tries each start position in turn. An empty text has no position to try, so it gives false
    // whatever the pattern is.
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (matches_at(text, at, pattern)) {
            return true;
        }
    }
    return false;
}

// Compares the complete output, so a case added to the table needs a line here and a new total.
// The status is 0 although some of the listed cases would fail when run, and no_run_case is listed
// without the "(ignored)" mark.
TEST(DemoListing, ListsEveryCaseInTableOrder) {
    auto run = demo::run(demo::outcomes_demo, {"--list"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out,
              "adds_numbers: test\n"
              "compares_strings_and_fails: test\n"
              "expects_any_failure: test\n"
              "expects_failure_message: test\n"
              "expects_failure_message_but_differs: test\n"
              "ignored_with_reason: test (ignored)\n"
              "ignored_without_reason: test (ignored)\n"
              "no_run_case: test\n"
              "returns_non_zero_status: test\n"
              "run_timeout_is_default: test\n"
              "throws_non_standard: test\n"
              "throws_runtime_error: test\n"
              "\n"
              "12 tests\n");
}

struct ListingCase {
    const char* name;
    std::vector<std::string> args;
    std::string out;

    // GoogleTest finds this by argument-dependent lookup and prints the short name in messages in
    // place of the raw bytes of the struct.
    friend void PrintTo(const ListingCase& param, std::ostream* out) { *out << param.name; }
};

class DemoListingWith : public testing::TestWithParam<ListingCase> {};

TEST_P(DemoListingWith, ListsOnlyTheSelection) {
    // A copy is needed because GetParam() returns a const reference and "--list" has to be put in
    // front.
    auto args = GetParam().args;
    args.insert(args.begin(), "--list");
    auto run = demo::run(demo::outcomes_demo, args);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, GetParam().out);
}

// The filters are alternatives, and the output keeps table order: "throws" and "adds" select three
// cases, with adds_numbers first though it was asked for last. Under --exact, "throws" equals no
// name and selects nothing, and --skip then removes throws_runtime_error, which leaves one case.
// The terse listing drops the blank line and the total. The lambda turns each name into a test
// name suffix, so names must be unique and consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Options, DemoListingWith,
    testing::Values(
        ListingCase{"filters",
                    {"throws", "adds"},
                    "adds_numbers: test\nthrows_non_standard: test\nthrows_runtime_error: test\n"
                    "\n3 tests\n"},
        ListingCase{"exact_and_skip",
                    {"--exact", "adds_numbers", "throws_runtime_error", "throws", "--skip",
                     "throws_runtime_error"},
                    "adds_numbers: test\n\n1 tests\n"},
        ListingCase{
            "ignored_only_terse",
            {"--ignored", "-q"},
            "ignored_with_reason: test (ignored)\nignored_without_reason: test (ignored)\n"}),
    [](const auto& info) { return info.param.name; });

TEST(DemoRun, ReportsEveryOutcomeAndGoesOnAfterFailures) {
    auto run = demo::run(demo::outcomes_demo, {});
    EXPECT_EQ(run.exit_code, 101);
    auto lines = lines_of(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "running 12 tests");
    // Looks for each line anywhere in the output, so the order in which cases finish does not
    // matter. The two "boom" expectations differ in outcome because one body fails with "boom: it
    // went off" and the other with "bang".
    for (const char* line : {
             "test adds_numbers ... ok",
             "test compares_strings_and_fails ... FAILED",
             "test expects_any_failure ... ok",
             "test expects_failure_message ... ok",
             "test expects_failure_message_but_differs ... FAILED",
             "test ignored_with_reason ... ignored, needs a network",
             "test ignored_without_reason ... ignored",
             "test no_run_case ... ignored, no-run case, not run by this harness",
             "test returns_non_zero_status ... FAILED",
             "test run_timeout_is_default ... ok",
             "test throws_non_standard ... FAILED",
             "test throws_runtime_error ... FAILED",
         }) {
        EXPECT_TRUE(has_line(run.out, line)) << "missing: " << line << "\n" << run.out;
    }
    // The '#' pair stands for line and column, so editing the demo table's source does not break
    // this check.
    EXPECT_TRUE(contains_pattern(run.out,
                                 "---- compares_strings_and_fails ----\n"
                                 "assertion `left == right` failed: words differ\n"
                                 "  left: \"left value\"\n"
                                 " right: \"right value\"\n"
                                 "  at tests/unit/harness/demo_cases.cpp:#:#\n"))
        << run.out;
    // A thrown exception carries no source position, so the report names the place where the case
    // was declared instead of the place of the failure.
    EXPECT_TRUE(contains_pattern(run.out,
                                 "---- throws_runtime_error ----\n"
                                 "disk on fire & <smoke>\n"
                                 "  in test declared at tests/unit/harness/demo_cases.cpp:#:#\n"))
        << run.out;
    EXPECT_TRUE(contains(run.out,
                         "---- returns_non_zero_status ----\n"
                         "the test returned a termination value with a non-zero status code (3) "
                         "which indicates a failure\n"))
        << run.out;
    // The closing list repeats the five failed names in table order, whatever order they finished
    // in.
    EXPECT_TRUE(contains(run.out,
                         "\nfailures:\n"
                         "    compares_strings_and_fails\n"
                         "    expects_failure_message_but_differs\n"
                         "    returns_non_zero_status\n"
                         "    throws_non_standard\n"
                         "    throws_runtime_error\n"))
        << run.out;
    // Only the duration varies between runs, and "#.#s" accepts any such value, for example
    // "0.03s". The three outcome counts add up to the 12 cases, with nothing filtered out.
    EXPECT_TRUE(contains_pattern(run.out,
                                 "\ntest result: FAILED. 4 passed; 5 failed; 3 ignored; 0 filtered "
                                 "out; finished in #.#s\n"))
        << run.out;
    EXPECT_EQ(lines.back(), "4 passed, 5 failed, 3 ignored");
}

struct StatusCase {
    const char* name;
    std::vector<std::string> args;
    int exit_code;
    // Which of the two it is depends on `exit_code`: with 2 it is compared with standard error,
    // otherwise with the last output line.
    std::string summary;  // the last line on standard output, or the start of standard error

    friend void PrintTo(const StatusCase& param, std::ostream* out) { *out << param.name; }
};

class DemoExitStatus : public testing::TestWithParam<StatusCase> {};

TEST_P(DemoExitStatus, FollowsTheOutcome) {
    auto run = demo::run(demo::outcomes_demo, GetParam().args);
    EXPECT_EQ(run.exit_code, GetParam().exit_code) << run.out << run.err;
    // Status 2 means the arguments were refused before anything ran, so standard output must be
    // empty. The message is checked as a prefix because a pointer to --help has to appear in the
    // same text.
    if (GetParam().exit_code == 2) {
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.starts_with(GetParam().summary)) << run.err;
        EXPECT_TRUE(contains(run.err, "--help")) << run.err;
    } else {
        auto lines = lines_of(run.out);
        // Stops the test here, since calling back() on an empty vector is undefined.
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), GetParam().summary) << run.out;
    }
}

// Status 101 means a case failed and 4 that nothing was selected under --fail-if-no-tests. An
// ignored case still counts as selected, so naming one gives 0 even though nothing ran. With
// --ignored the two ignored cases run and pass; with --include-ignored they join the four that
// pass by default, giving 6, while the no-run case remains the 1 ignored. "--logfile
// --report-time" is refused because the second word is an option and is not taken as a file name.
INSTANTIATE_TEST_SUITE_P(
    Demo, DemoExitStatus,
    testing::Values(
        StatusCase{
            "all_selected_pass", {"adds", "expects_any"}, 0, "2 passed, 0 failed, 0 ignored"},
        StatusCase{"a_failure", {"adds", "throws_runtime"}, 101, "1 passed, 1 failed, 0 ignored"},
        StatusCase{"nothing_selected", {"no_such_case"}, 0, "0 passed, 0 failed, 0 ignored"},
        StatusCase{"nothing_selected_strict",
                   {"no_such_case", "--fail-if-no-tests"},
                   4,
                   "0 passed, 0 failed, 0 ignored"},
        StatusCase{"an_ignored_case_is_a_selection",
                   {"--exact", "ignored_with_reason", "--fail-if-no-tests"},
                   0,
                   "0 passed, 0 failed, 1 ignored"},
        StatusCase{"only_ignored", {"--ignored"}, 0, "2 passed, 0 failed, 0 ignored"},
        StatusCase{"ignored_too", {"--include-ignored"}, 101, "6 passed, 5 failed, 1 ignored"},
        StatusCase{"one_thread", {"--test-threads", "1"}, 101, "4 passed, 5 failed, 3 ignored"},
        StatusCase{
            "unknown_option", {"--frobnicate"}, 2, "error: unrecognized option '--frobnicate'\n"},
        StatusCase{"bad_thread_count",
                   {"--test-threads", "none"},
                   2,
                   "error: invalid value 'none' for --test-threads"},
        StatusCase{"bad_run_timeout",
                   {"--run-timeout", "-5"},
                   2,
                   "error: invalid value '-5' for --run-timeout"},
        StatusCase{"option_taken_for_a_value",
                   {"--logfile", "--report-time"},
                   2,
                   "error: option --logfile requires a value\n"},
        StatusCase{"program_for_a_table_without_one",
                   {"--program", "rook.exe"},
                   2,
                   "error: --program: this executable tests no program\n"},
        StatusCase{"conflicting_ignored_modes",
                   {"--ignored", "--include-ignored"},
                   2,
                   "error: the options --ignored and --include-ignored are mutually exclusive"}),
    [](const auto& info) { return info.param.name; });

TEST(DemoRun, NothingSelectedIsSaidOnStandardError) {
    // Covers a run and a listing, which must give the same warning. All 12 cases count as filtered
    // out, and the status stays 0 because an empty selection is an error only on request.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"no_such_case"}, {"--list", "no_such_case"}}) {
        auto run = demo::run(demo::outcomes_demo, args);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.err,
                  "warning: no test case was selected (12 filtered out by the filters, "
                  "--skip and --ignored)\n");
    }
    // The same selection becomes an error with status 4 once --fail-if-no-tests is given, for a
    // listing as well as for a run.
    auto strict = demo::run(demo::outcomes_demo, {"--list", "no_such_case", "--fail-if-no-tests"});
    EXPECT_EQ(strict.exit_code, 4);
    EXPECT_TRUE(strict.err.starts_with("error: no test case was selected")) << strict.err;
}

TEST(DemoRun, AnEmptySelectionThatFailsNeverSaysOk) {
    // With no failed case, a verdict based on the failure count alone would say ok beside status
    // 4. Both the human and the JSON report must therefore take the empty selection into account.
    auto pretty = demo::run(demo::outcomes_demo, {"no_such_case", "--fail-if-no-tests"});
    EXPECT_EQ(pretty.exit_code, 4);
    EXPECT_TRUE(contains(pretty.out, "\ntest result: FAILED. 0 passed;")) << pretty.out;
    auto as_json =
        demo::run(demo::outcomes_demo, {"no_such_case", "--fail-if-no-tests", "--format", "json"});
    EXPECT_EQ(as_json.exit_code, 4);
    auto lines = lines_of(as_json.out);
    ASSERT_FALSE(lines.empty());
    // The last JSON line is the closing suite event, so its verdict has to agree with the exit
    // status.
    EXPECT_EQ(json::parse(lines.back())["event"], "failed") << as_json.out;
}

// The path comes from the command line in UTF-8, as every system's is read here.
TEST(DemoRun, WritesTheReportFileThatANonAsciiPathNames) {
    auto created = tempdir::TempDir::create("harness-logfile-");
    ASSERT_TRUE(created);
    const std::string name = "r\xc3\xa9sultat.xml";
    auto run = demo::run(demo::outcomes_demo,
                         {"--exact", "adds_numbers", "--logfile",
                          (created->path() / text::path_from_utf8(name)).string()});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(support::entries_of(created->path()), std::set<std::string>{name});
}

TEST(DemoRun, VersionNamesTheExecutable) {
    auto run = demo::run(demo::outcomes_demo, {"--version"});
    EXPECT_EQ(run.exit_code, 0);
    // As it was started: harness_demo.exe where programs carry the suffix.
    EXPECT_TRUE(run.out.starts_with(demo::outcomes_demo.filename().string() + " ")) << run.out;
}

TEST(DemoRun, ShufflePrintsTheSeedThatReplaysIt) {
    // One thread makes the printed order the order of execution. With several threads, two runs
    // with the same seed could still finish their cases in different orders.
    auto first = demo::run(demo::outcomes_demo, {"--shuffle-seed", "7", "--test-threads", "1"});
    auto again = demo::run(demo::outcomes_demo, {"--shuffle-seed", "7", "--test-threads", "1"});
    EXPECT_EQ(first.err, "shuffling the cases with seed 7 (replay: --shuffle-seed 7)\n");
    auto order = [](const std::string& out) {
        std::vector<std::string> names;
        for (const std::string& line : lines_of(out)) {
            // The second condition drops the line "test result: ...", which also starts with "test
            // " but contains a duration that differs between runs. The whole line is kept, so
            // outcomes are compared along with the order.
            if (line.starts_with("test ") && line.find(" ... ") != std::string::npos) {
                names.push_back(line);
            }
        }
        return names;
    };
    EXPECT_EQ(order(first.out), order(again.out));

    // Without a given seed the number is not known beforehand, so only the text in front of it can
    // be checked.
    auto fresh = demo::run(demo::outcomes_demo, {"--shuffle"});
    EXPECT_TRUE(fresh.err.starts_with("shuffling the cases with seed ")) << fresh.err;
}

TEST(DemoRun, HelpNamesEveryOption) {
    auto run = demo::run(demo::outcomes_demo, {"--help"});
    EXPECT_EQ(run.exit_code, 0);
    for (const char* option :
         {"--exact", "--skip", "--ignored", "--include-ignored", "--list", "--test-threads",
          "--format", "--color", "-q", "--run-timeout", "--logfile", "--logfile-format",
          "--shuffle", "--shuffle-seed", "--report-time", "--show-output", "--fail-if-no-tests"}) {
        EXPECT_TRUE(contains(run.out, option)) << option;
    }
}

TEST(DemoRun, RunTimeoutReachesTheCases) {
    auto run =
        demo::run(demo::outcomes_demo, {"--exact", "run_timeout_is_default", "--run-timeout", "7"});
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_TRUE(contains(run.out, "  left: 7\n right: 30\n")) << run.out;
}

TEST(DemoRun, TerseShowsOneCharacterPerCase) {
    auto run = demo::run(demo::outcomes_demo, {"-q"});
    EXPECT_EQ(run.exit_code, 101);
    auto lines = lines_of(run.out);
    // Guards the access to lines[1] below. The first line announces the run and the second holds
    // the marks.
    ASSERT_GE(lines.size(), 2u);
    std::string marks = lines[1];
    // Cases may finish in any order, so the marks are sorted before comparison. In ASCII '.' comes
    // before 'F' and 'F' before 'i', which gives 4 dots, 5 F and 3 i for the 12 cases.
    std::sort(marks.begin(), marks.end());
    EXPECT_EQ(marks, "....FFFFFiii");
    EXPECT_EQ(lines.back(), "4 passed, 5 failed, 3 ignored");
    // Makes sure that the terse form replaces the long lines and does not merely add to them.
    EXPECT_FALSE(contains(run.out, "test adds_numbers ... ok"));
}

struct ColorCase {
    const char* name;
    std::string choice;
    bool colored;

    friend void PrintTo(const ColorCase& param, std::ostream* out) { *out << param.name; }
};

class DemoColor : public testing::TestWithParam<ColorCase> {};

TEST_P(DemoColor, PaintsOutcomesOnlyWhenAsked) {
    // TERM is the same in all three cases, so a missing color under "auto" cannot be put down to a
    // terminal type without color.
    auto run = demo::run(demo::outcomes_demo, {"--color", GetParam().choice}, {{"TERM", "xterm"}});
    if (GetParam().colored) {
        // Codes 32, 31 and 33 select green, red and yellow, and 0 resets. The reset directly
        // follows the outcome word, so the reason of an ignored case stays in the normal color.
        EXPECT_TRUE(contains(run.out, "test adds_numbers ... \x1b[32mok\x1b[0m\n"));
        EXPECT_TRUE(contains(run.out, "test throws_runtime_error ... \x1b[31mFAILED\x1b[0m\n"));
        EXPECT_TRUE(
            contains(run.out, "test ignored_with_reason ... \x1b[33mignored\x1b[0m, needs"));
    } else {
        // Looks for the start of any control sequence and not for particular colors, so a stray
        // reset would fail too.
        EXPECT_FALSE(contains(run.out, "\x1b[")) << run.out;
    }
}

// Standard output is a pipe here, so "auto" means no color.
INSTANTIATE_TEST_SUITE_P(Demo, DemoColor,
                         testing::Values(ColorCase{"always", "always", true},
                                         ColorCase{"never", "never", false},
                                         ColorCase{"auto_into_a_pipe", "auto", false}),
                         [](const auto& info) { return info.param.name; });

std::vector<json> json_lines(const std::string& text) {
    std::vector<json> events;
    for (const std::string& line : lines_of(text)) {
        events.push_back(json::parse(line));  // throws, failing the test, on a bad line
    }
    return events;
}

TEST(DemoJson, WritesOneEventPerLine) {
    auto run = demo::run(demo::outcomes_demo, {"--format", "json"});
    EXPECT_EQ(run.exit_code, 101);
    auto events = json_lines(run.out);
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.front(), json::parse(R"({"type":"suite","event":"started","test_count":12})"));

    json last = events.back();
    last.erase("exec_time");
    EXPECT_EQ(last, json::parse(R"({"type":"suite","event":"failed","passed":4,"failed":5,
                                   "cancelled":0,"ignored":3,"measured":0,"filtered_out":0})"));

    std::map<std::string, std::vector<std::string>> seen;
    for (const json& event : events) {
        if (event["type"] == "test") {
            seen[event["name"]].push_back(event["event"]);
        }
        if (event["type"] == "test" && event["name"] == "compares_strings_and_fails" &&
            event["event"] == "failed") {
            EXPECT_TRUE(event["message"].get<std::string>().starts_with(
                "assertion `left == right` failed: words differ\n"));
            EXPECT_TRUE(
                event["at"].get<std::string>().starts_with("tests/unit/harness/demo_cases.cpp:"));
        }
        if (event["type"] == "test" && event["name"] == "ignored_with_reason" &&
            event["event"] == "ignored") {
            EXPECT_EQ(event["message"], "needs a network");
        }
    }
    using Events = std::vector<std::string>;
    EXPECT_EQ(seen["adds_numbers"], (Events{"started", "ok"}));
    EXPECT_EQ(seen["throws_runtime_error"], (Events{"started", "failed"}));
    EXPECT_EQ(seen["ignored_without_reason"], (Events{"started", "ignored"}));
    EXPECT_EQ(seen.size(), 12u);
}

// JUnit reports are checked by Python's XML parser, which summarises them as JSON.
constexpr const char* junit_summary_script = R"(
import json, sys, xml.dom.minidom
doc = xml.dom.minidom.parse(sys.argv[1])
suites = doc.getElementsByTagName("testsuites")
suite = doc.getElementsByTagName("testsuite")[0]
cases = {}
for case in suite.getElementsByTagName("testcase"):
    for attribute in ("classname", "name", "time"):
        assert case.getAttribute(attribute), attribute
    float(case.getAttribute("time"))
    failures = case.getElementsByTagName("failure")
    skipped = case.getElementsByTagName("skipped")
    if failures:
        cases[case.getAttribute("name")] = ["failed", failures[0].getAttribute("message")]
    elif skipped:
        cases[case.getAttribute("name")] = ["skipped", skipped[0].getAttribute("message")]
    else:
        cases[case.getAttribute("name")] = ["passed", ""]
print(json.dumps({"root": doc.documentElement.tagName, "suites": len(suites),
                  "tests": suite.getAttribute("tests"), "failures": suite.getAttribute("failures"),
                  "skipped": suite.getAttribute("skipped"), "cases": cases}))
)";

class DemoJunit : public testing::Test {
protected:
    // Empty where the tests cannot start it.
    const std::filesystem::path python = READER_PYTHON;

    // The parsed summary of `report`, or null when Python cannot read it.
    json summarize(const std::string& report) {
        auto created = tempdir::TempDir::create("harness-junit-");
        EXPECT_TRUE(created);
        const tempdir::TempDir& dir = created.value();
        std::ofstream(dir.path() / "report.xml") << report;
        auto parsed =
            demo::run(python, {"-c", junit_summary_script, (dir.path() / "report.xml").string()});
        EXPECT_EQ(parsed.exit_code, 0) << parsed.err << report;
        return parsed.exit_code == 0 ? json::parse(parsed.out) : json();
    }

    void SetUp() override {
        if (python.empty() || !std::filesystem::exists(python)) {
            GTEST_SKIP() << "python3 is needed to check the XML";
        }
    }
};

TEST_F(DemoJunit, WritesWellFormedXmlWithEveryOutcome) {
    auto run = demo::run(demo::outcomes_demo, {"--format", "junit"});
    EXPECT_EQ(run.exit_code, 101);
    json summary = summarize(run.out);
    ASSERT_FALSE(summary.is_null());
    EXPECT_EQ(summary["root"], "testsuites");
    EXPECT_EQ(summary["suites"], 1);
    // XML attributes are text, so the totals are compared as strings, while "suites" is a number
    // that the script counted itself.
    EXPECT_EQ(summary["tests"], "12");
    EXPECT_EQ(summary["failures"], "5");
    EXPECT_EQ(summary["skipped"], "3");
    json cases = summary["cases"];
    EXPECT_EQ(cases["adds_numbers"], json::parse(R"(["passed", ""])"));
    // The message is compared after parsing, so getting & and < back shows that they were escaped
    // correctly in the document.
    EXPECT_EQ(cases["throws_runtime_error"],
              json::parse(R"(["failed", "disk on fire & <smoke>"])"));
    // An XML parser turns raw line breaks inside an attribute into spaces. The breaks expected
    // here come back only if the reporter writes them as character references.
    EXPECT_EQ(
        cases["compares_strings_and_fails"],
        json::parse(
            R"(["failed", "assertion `left == right` failed: words differ\n  left: \"left value\"\n right: \"right value\""])"));
    EXPECT_EQ(cases["ignored_with_reason"], json::parse(R"(["skipped", "needs a network"])"));
    // A missing reason still has to give a skipped element; without one the script would count the
    // case as passed.
    EXPECT_EQ(cases["ignored_without_reason"], json::parse(R"(["skipped", ""])"));
}

// What a program under test may print into a failure: a NUL, terminal controls, a
// C1 control, the noncharacter U+FFFE (valid UTF-8, but no XML character) and a
// byte that is no UTF-8 at all.
const std::string hostile_message("said: a\0b \x1b[2J \xc2\x9b \xef\xbf\xbe \xff end\n  left: 1", 37);

harness::CaseResult hostile_failure() {
    // The result holds a pointer to this descriptor, so it needs static storage to remain valid
    // after the function returns.
    static constexpr harness::TestDescriptor test = describe_case("hostile_case");
    return {&test, harness::CaseStatus::failed, harness::CaseFailure{hostile_message, {}},
            std::nullopt, {}, {}, {}};
}

TEST_F(DemoJunit, ShowsWhatXmlCannotHoldAsVisibleEscapesInAWellFormedDocument) {
    std::ostringstream out;
    auto reporter = harness::make_junit_reporter(out, "suite");
    reporter->case_finished(hostile_failure());
    // The document is read only after the suite has been finished, since its closing elements
    // cannot be written earlier.
    reporter->suite_finished(harness::SuiteSummary{});
    json summary = summarize(out.str());
    ASSERT_FALSE(summary.is_null()) << out.str();
    EXPECT_EQ(summary["cases"]["hostile_case"],
              json::parse(R"(["failed", "said: a\\x00b \\x1b[2J \u009b \\u{fffe} \ufffd end\n  left: 1"])"));
}

TEST(HostileOutput, NeverReachesTheTerminalRawButKeepsEveryLine) {
    for (bool color : {false, true}) {
        std::ostringstream out;
        auto reporter = harness::make_human_reporter(out, false, color);
        reporter->case_finished(hostile_failure());
        reporter->suite_finished(harness::SuiteSummary{});
        EXPECT_TRUE(contains(out.str(), "said: a\\x00b \\x1b[2J \\u{9b} \xef\xbf\xbe \xff end\n  left: 1\n"))
            << out.str();
        // Only the report's own colors may use the escape character.
        std::string without_colors = out.str();
        for (std::string_view code : {"\x1b[31m", "\x1b[32m", "\x1b[0m"}) {
            for (auto at = without_colors.find(code); at != std::string::npos;
                 at = without_colors.find(code)) {
                without_colors.erase(at, code.size());
            }
        }
        EXPECT_EQ(without_colors.find('\x1b'), std::string::npos) << without_colors;
        EXPECT_EQ(without_colors.find('\0'), std::string::npos);
    }
    std::ostringstream json_out;
    harness::make_json_reporter(json_out)->case_finished(hostile_failure());
    EXPECT_EQ(json::parse(lines_of(json_out.str()).back())["message"].get<std::string>().substr(0, 9),
              std::string("said: a\0b", 9));
    EXPECT_TRUE(contains(json_out.str(), "end\\n  left: 1")) << json_out.str();
}

TEST_F(DemoJunit, SlowDemoRunsInParallelAndReportsWellFormedXml) {
    auto run = demo::run(demo::slow_demo, {"--format", "junit"});
    EXPECT_EQ(run.exit_code, 101);
    json summary = summarize(run.out);
    ASSERT_FALSE(summary.is_null());
    EXPECT_EQ(summary["tests"], "8");
    EXPECT_EQ(summary["failures"], "2");
    EXPECT_EQ(summary["skipped"], "2");
    EXPECT_EQ(summary["cases"]["sleeps_1s_d"], json::parse(R"(["passed", ""])"));
    EXPECT_EQ(summary["cases"]["fails_quickly"], json::parse(R"(["failed", "failed on purpose"])"));
}

TEST(SlowDemo, CountsEveryOutcome) {
    auto run = demo::run(demo::slow_demo, {});
    EXPECT_EQ(run.exit_code, 101);
    auto lines = lines_of(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "4 passed, 2 failed, 2 ignored");
    EXPECT_TRUE(
        has_line(run.out, "test interrupt_waits_for_stop ... ignored, runs until interrupted"));
}

}  // namespace
