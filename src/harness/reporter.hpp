// What the harness writes to standard output: the run's report in one of the
// formats of --format, and the --list output. A reporter hears about the suite's
// start, every case as it starts, runs long and ends, and the summary; it writes to
// the stream it was made with and flushes after each event, so that a reader of a
// pipe sees progress. Ignored cases are reported through case_finished.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "harness/options.hpp"
#include "harness/runner.hpp"
#include "harness/selection.hpp"

namespace harness {

struct SuiteSummary {
    std::size_t passed = 0;
    std::size_t failed = 0;
    std::size_t ignored = 0;
    std::size_t filtered_out = 0;
    std::chrono::steady_clock::duration elapsed{};
    std::optional<int> interrupted_by;  // the signal that stopped the run
    std::vector<const TestDescriptor*> not_started;
};

class Reporter : public RunListener {
public:
    // `selected` counts the cases to be reported, ignored ones included.
    virtual void suite_started(std::size_t selected) = 0;
    virtual void suite_finished(const SuiteSummary& summary) = 0;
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

std::unique_ptr<Reporter> make_human_reporter(std::ostream& out, bool terse, bool color,
                                              ReportDetail detail = {});
std::unique_ptr<Reporter> make_json_reporter(std::ostream& out, ReportDetail detail = {});
std::unique_ptr<Reporter> make_junit_reporter(std::ostream& out, std::string suite_name,
                                              ReportDetail detail = {});

// A JUnit report kept in `file`: after every case the file is replaced (through a
// temporary file and a rename) by a complete document of the cases reported so
// far, so that a run stopped at any point leaves a valid report behind.
std::unique_ptr<Reporter> make_junit_file_reporter(std::filesystem::path file,
                                                   std::string suite_name, ReportDetail detail);

// The reporter of --logfile: `format` json writes one event per line to `file`,
// flushed after each; junit is make_junit_file_reporter. The file is created (or
// emptied) at once; when it cannot be, the error's description comes back.
std::variant<std::unique_ptr<Reporter>, std::string> open_report_file(
    const std::filesystem::path& file, ReportFormat format, std::string suite_name,
    ReportDetail detail);

// A reporter that tells both of its reporters every event, `first` first.
std::unique_ptr<Reporter> make_tee_reporter(std::unique_ptr<Reporter> first,
                                            std::unique_ptr<Reporter> second);

// Whether the report is colored. "auto" colors only when standard output is a
// terminal, TERM is not "dumb" and NO_COLOR is unset or empty (as no-color.org
// reads it).
bool use_color(ColorChoice choice);

// The --list output: one "NAME: test" line per selected case, "NAME: test (ignored)"
// for a case flagged ignore;
// pretty adds a blank line and "N tests, 0 benchmarks", terse gives the lines only,
// json one "discovered" object per case and a closing "completed" object. JUnit
// has no listing form and uses the pretty one.
void print_listing(std::ostream& out, const Selection& selection, ReportFormat format);

// The signal's name ("SIGINT", "SIGABRT"), or "signal N" for one without a name.
std::string signal_name(int signal_number);

// Seconds with `decimals` digits after the point, as the reports show durations.
std::string seconds_text(std::chrono::steady_clock::duration duration, int decimals);

}  // namespace harness
