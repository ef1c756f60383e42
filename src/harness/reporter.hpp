// What the harness writes to standard output: the run's report in one of the
// formats of --format, and the --list output. A reporter hears about the suite's
// start, every case as it starts, runs long and ends, and the summary; it writes to
// the stream it was made with and flushes after each event, so that a reader of a
// pipe sees progress. Ignored cases are reported through case_finished.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "harness/harness_error.hpp"
#include "harness/options.hpp"
#include "harness/runner.hpp"
#include "harness/selection.hpp"

namespace harness {

// What a report says before any case ends.
struct SuiteStart {
    std::size_t selected = 0;  // the cases to be reported, ignored ones included
    // The cases to be run; a report kept in a file lists those not yet finished as
    // unfinished, so that a run stopped by force never reads as a pass.
    std::vector<const TestDescriptor*> to_run;
    std::string program;  // the program under test; empty when the table names none
    std::optional<std::uint64_t> shuffle_seed;
};

struct SuiteSummary {
    std::size_t passed = 0;
    std::size_t failed = 0;
    std::size_t cancelled = 0;  // cut off or never started, after an interrupt or a lost report
    std::size_t ignored = 0;
    std::size_t filtered_out = 0;
    std::chrono::steady_clock::duration elapsed{};
    std::optional<int> interrupted_by;  // the signal that stopped the run
    std::optional<std::string> report_lost;  // why the report could not be written
    std::optional<std::string> not_carried_out;  // why no case could be run at all
    bool empty_selection_fails = false;      // nothing selected under --fail-if-no-tests
};

// Whether the run as a whole passed: it was carried out, nothing failed, nothing
// was cancelled, it was not interrupted, and an empty selection was allowed.
bool run_passed(const SuiteSummary& summary);

// Why the run ended early or never ran, as reports word it ("interrupted by
// SIGINT", "the run could not be carried out: WHY"); empty when it did not.
std::string stop_cause(const SuiteSummary& summary);

class Reporter : public RunListener {
public:
    virtual void suite_started(const SuiteStart& start) = 0;
    virtual void suite_finished(const SuiteSummary& summary) = 0;
    // Why the reporter's own output (a report file) could not be written, if so.
    virtual std::optional<HarnessError> write_error() const { return std::nullopt; }
};

// What a report shows beyond the verdicts: every case's duration in the pretty
// report (JSON and JUnit always have it), and the child-run records of passed cases
// too (those of failed cases are always shown).
struct ReportDetail {
    bool report_time = false;
    bool show_output = false;
};

struct ReportStyle {
    ReportFormat format = ReportFormat::pretty;
    bool color = false;      // pretty and terse only
    std::string suite_name;  // the JUnit suite name
    ReportDetail detail;
};

std::unique_ptr<Reporter> make_reporter(const ReportStyle& style, std::ostream& out);

// A reporter that tells both of its reporters every event, `first` first.
std::unique_ptr<Reporter> make_tee_reporter(std::unique_ptr<Reporter> first,
                                            std::unique_ptr<Reporter> second);

// Whether the report is colored. "auto" colors only when standard output is a
// terminal (`output_is_terminal`, which the caller asks the platform), TERM is not
// "dumb" and NO_COLOR is unset or empty (as no-color.org reads it).
bool use_color(ColorChoice choice, bool output_is_terminal);

// The --list output: one "NAME: test" line per selected case, "NAME: test (ignored)"
// for a case flagged ignore;
// pretty adds a blank line and "N tests", terse gives the lines only,
// json one "discovered" object per case and a closing "completed" object. JUnit
// has no listing form and uses the pretty one.
void print_listing(std::ostream& out, const Selection& selection, ReportFormat format);

// `text` with every control character but line feed and tab shown as a visible
// escape ("\x1b", "\u{9b}"), so that what a program under test printed can never
// drive the terminal; every other byte is kept.
std::string printable(std::string_view text);

}  // namespace harness
