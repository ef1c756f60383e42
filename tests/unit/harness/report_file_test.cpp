/*
 * Checks the reporter that writes a run's results to a file. One test drives it through a run in
 * order (suite started, cases finished, suite finished) and reads the file back in the middle and
 * at the end, to see that it is a closed document both times. The other two cover paths that
 * cannot be written, which fail at different moments: a missing directory shows up in
 * write_error() once the suite has started, while a path that is a directory is refused on
 * opening.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <system_error>
#include <variant>

#include "harness/report_file.hpp"
#include "harness/reporter.hpp"
#include "reported_cases.hpp"
#include "support/support.hpp"
#include "tempdir/temp_dir.hpp"

namespace {

using reported::crashing;
using reported::failed_with;
using reported::passed;
using reported::slow;

bool file_has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(JunitReportFile, HoldsACompleteDocumentAfterEveryCaseThatSaysWhatIsUnfinished) {
    auto dir = tempdir::TempDir::create("harness-report-");
    ASSERT_TRUE(dir);
    auto file = dir->path() / "report.xml";
    auto opened = harness::open_report_file(file, harness::ReportFormat::junit, "suite", {});
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<harness::Reporter>>(opened));
    // A reference into the variant, which keeps owning the reporter, so opened must stay alive and
    // unchanged while it is used.
    auto& reporter = std::get<std::unique_ptr<harness::Reporter>>(opened);
    // Announces both cases by name up front, which is how the file can list slow_case before it
    // has finished.
    reporter->suite_started(harness::SuiteStart{2, {&crashing, &slow}, "/opt/rook.exe", 7});
    reporter->case_finished(failed_with({}));
    // The run is not over: the file already holds the case in a closed document,
    // and the case still running counts as an error.
    std::string so_far = support::read_file(file);
    EXPECT_TRUE(file_has(so_far, "name=\"crashing_case\"")) << so_far;
    // The failure is the case just finished; the error is slow_case, which has no result yet.
    EXPECT_TRUE(file_has(so_far, "errors=\"1\" failures=\"1\"")) << so_far;
    EXPECT_TRUE(file_has(so_far,
                         "name=\"slow_case\" time=\"0.000\">\n      <error type=\"unfinished\" "
                         "message=\"the run did not finish\"/>"))
        << so_far;
    EXPECT_TRUE(file_has(so_far, "<property name=\"run\" value=\"unfinished\"/>")) << so_far;
    EXPECT_TRUE(file_has(so_far, "<property name=\"program_under_test\" value=\"/opt/rook.exe\"/>"))
        << so_far;
    EXPECT_TRUE(file_has(so_far, "<property name=\"shuffle_seed\" value=\"7\"/>")) << so_far;
    EXPECT_TRUE(so_far.ends_with("</testsuites>\n")) << so_far;
    reporter->case_finished(passed(slow));
    harness::SuiteSummary summary;
    summary.passed = 1;
    summary.failed = 1;
    reporter->suite_finished(summary);
    std::string done = support::read_file(file);
    // The error counted earlier is gone now that slow_case has passed, so its provisional entry
    // was replaced and not merely followed by a new one.
    EXPECT_TRUE(file_has(done, "errors=\"0\" failures=\"1\"")) << done;
    EXPECT_FALSE(file_has(done, "unfinished")) << done;
    EXPECT_TRUE(file_has(done, "<property name=\"run\" value=\"complete\"/>")) << done;
    EXPECT_EQ(reporter->write_error(), std::nullopt);
}

TEST(ReportFile, ThatCannotBeWrittenSaysWhichAndWhy) {
    auto opened = harness::open_report_file("/nonexistent/dir/report.xml",
                                            harness::ReportFormat::junit, "suite", {});
    // Opening succeeds although the directory is missing; the failure is expected only after
    // suite_started below.
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<harness::Reporter>>(opened));
    auto& reporter = std::get<std::unique_ptr<harness::Reporter>>(opened);
    reporter->suite_started(harness::SuiteStart{});
    // The system's own error, whichever of its codes for a missing path it gives.
    const auto failed = reporter->write_error();
    ASSERT_TRUE(failed);
    // Comparing with std::errc matches by meaning, so different system codes for a missing path
    // can pass. The full comparison below therefore takes its code and text from the error itself.
    EXPECT_EQ(failed->cause, std::errc::no_such_file_or_directory) << failed->cause.message();
    EXPECT_EQ(*failed, harness::run_broken(
                           "the report file /nonexistent/dir/report.xml: cannot create a temporary "
                           "file in /nonexistent/dir: " +
                               failed->cause.message(),
                           failed->cause));
}

// Here the error takes the reporter's place in the variant, so a caller learns of it before a run
// begins.
TEST(ReportFile, ThatIsADirectoryIsRefused) {
    auto opened = harness::open_report_file("/", harness::ReportFormat::json, "suite", {});
    ASSERT_TRUE(std::holds_alternative<harness::HarnessError>(opened));
    EXPECT_EQ(std::get<harness::HarnessError>(opened),
              harness::run_broken("cannot write the report file /: Is a directory",
                                  std::make_error_code(std::errc::is_a_directory)));
}

}  // namespace
