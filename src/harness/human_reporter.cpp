/*
 * Writes the run's events as text for people, either one line per case or one character per case.
 * Each finished case is shown at once, while failures, cancellations and, on request, passed cases
 * with child runs are also collected in lists. suite_finished prints those lists sorted by name
 * and puts the verdict and counts last. suite_started must come first, because the terse counts
 * use the total it stores. Nothing here locks, so the calls must come one at a time.
 */
#include "harness/human_reporter.hpp"

#include <algorithm>
#include <string_view>

#include "harness/runner.hpp"
#include "harness/wording.hpp"

namespace harness {
namespace {

// Terminal escape sequences that switch the text color; whatever starts one must end with reset,
// or the color runs on into the following text.
constexpr std::string_view green = "\x1b[32m";
constexpr std::string_view red = "\x1b[31m";
constexpr std::string_view yellow = "\x1b[33m";
constexpr std::string_view reset = "\x1b[0m";

// Terse progress wraps here, with a count of the cases reported so far.
constexpr std::size_t terse_columns = 88;

// Points at the descriptor but copies the failure and the child runs, as they are printed only
// when the suite ends. The descriptor must therefore live until suite_finished has returned.
struct FailedCase {
    const TestDescriptor* test;
    CaseFailure failure;
    std::vector<ChildRunRecord> child_runs;
};

struct PassedCase {
    const TestDescriptor* test;
    std::vector<ChildRunRecord> child_runs;
};

// Numbers the runs from 1 and puts a newline before each one, so that a record following a
// finished heading line is set off by a blank line. An empty list prints nothing.
void show_child_runs(std::ostream& out, const std::vector<ChildRunRecord>& records) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        out << '\n' << printable(describe(records[i], i + 1));
    }
}

struct CancelledCase {
    const TestDescriptor* test;
    std::string reason;
};

// Only appends an "s", so the noun must form its plural that way: 0 gives "0 tests", 1 gives "1
// test", 2 gives "2 tests".
std::string plural(std::size_t count, std::string_view noun) {
    return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

// The pretty and the terse report: they differ only in how a case's end is shown.
class HumanReporter : public Reporter {
public:
    HumanReporter(std::ostream& out, bool terse, bool color, ReportDetail detail)
        : out_(out), terse_(terse), color_(color), detail_(detail) {}

    void suite_started(const SuiteStart& start) override {
        selected_ = start.selected;
        out_ << "running " << plural(start.selected, "test");
        if (!start.program.empty()) {
            out_ << " against " << printable(start.program);
        }
        out_ << '\n' << std::flush;
    }

    void case_started(const TestDescriptor&) override {}

    void case_running_long(const TestDescriptor& test) override {
        // The notice must not be glued to a row of terse marks. Ending the row restarts the column
        // but not the count: after 10 cases and a notice, the next full row ends with 98, not 88.
        end_terse_line();
        out_ << "test " << printable(test.name) << " has been running for over " << long_run_threshold.count()
             << " seconds\n"
             << std::flush;
    }

    void case_finished(const CaseResult& result) override {
        if (result.status == CaseStatus::failed) {
            // A failed result that carries no failure still gets an entry, with a default
            // CaseFailure, so that it is not missing from the failure list.
            failures_.push_back(
                {result.test, result.failure.value_or(CaseFailure{}), result.child_runs});
        } else if (result.status == CaseStatus::cancelled) {
            // Passed cases are kept only when output was asked for and there are child runs to
            // show; ignored cases are not kept at all and appear later only as a count.
            cancelled_.push_back({result.test, result.cancel_reason});
        } else if (result.status == CaseStatus::passed && detail_.show_output &&
                   !result.child_runs.empty()) {
            successes_.push_back({result.test, result.child_runs});
        }
        if (terse_) {
            show_terse(result);
        } else {
            show_pretty(result);
        }
        out_ << std::flush;
    }

    void suite_finished(const SuiteSummary& summary) override {
        // Closes a half-filled terse row before anything else is printed; the details then precede
        // the result, which stays at the end of the output.
        end_terse_line();
        show_successes();
        show_failures();
        show_cancelled(summary);
        if (summary.empty_selection_fails) {
            out_ << "\nno test case was selected, and --fail-if-no-tests makes that a failure\n";
        }
        // The verdict comes from run_passed, as in the JSON report, and not from the failed count
        // here, so both reports judge a run alike.
        bool ok = run_passed(summary);
        // Stays empty when nothing was cancelled, which drops the part from both lines. With 3
        // passed and 1 cancelled they read "3 passed; 0 failed; 1 cancelled; 0 ignored; ..." and
        // "3 passed, 0 failed, 0 ignored, 1 cancelled".
        std::string cancelled =
            summary.cancelled == 0 ? "" : std::to_string(summary.cancelled) + " cancelled";
        out_ << "\ntest result: " << paint(ok ? "ok" : "FAILED", ok ? green : red) << ". "
             << summary.passed << " passed; " << summary.failed << " failed; "
             << (cancelled.empty() ? "" : cancelled + "; ") << summary.ignored << " ignored; "
             << summary.filtered_out << " filtered out; finished in "
             << seconds_text(summary.elapsed, 2) << "s\n\n"
             << summary.passed << " passed, " << summary.failed << " failed, " << summary.ignored
             << " ignored" << (cancelled.empty() ? "" : ", " + cancelled) << "\n"
             << std::flush;
    }

private:
    std::string paint(std::string_view text, std::string_view color) const {
        if (!color_) {
            return std::string(text);
        }
        return std::string(color) + std::string(text) + std::string(reset);
    }

    void show_pretty(const CaseResult& result) {
        out_ << "test " << printable(result.test->name) << " ... ";
        switch (result.status) {
            case CaseStatus::passed:
                out_ << paint("ok", green);
                break;
            case CaseStatus::failed:
                out_ << paint("FAILED", red);
                break;
            case CaseStatus::ignored:
                out_ << paint("ignored", yellow);
                if (result.ignore_reason) {
                    out_ << ", " << printable(*result.ignore_reason);
                }
                break;
            case CaseStatus::cancelled:
                out_ << paint("cancelled", yellow);
                break;
        }
        // An ignored case gets no time even when times are wanted; its line ends with the reason,
        // if there is one.
        if (detail_.report_time && result.status != CaseStatus::ignored) {
            out_ << " <" << seconds_text(result.duration, 3) << "s>";
        }
        out_ << '\n';
    }

    void show_terse(const CaseResult& result) {
        switch (result.status) {
            case CaseStatus::passed:
                out_ << paint(".", green);
                break;
            case CaseStatus::failed:
                out_ << paint("F", red);
                break;
            case CaseStatus::ignored:
                out_ << paint("i", yellow);
                break;
            case CaseStatus::cancelled:
                out_ << paint("c", yellow);
                break;
        }
        // reported_ counts over the whole run and column_ only within the row. With 200 cases
        // selected and no notices, the full rows end with " 88/200" and " 176/200", and the last
        // 24 marks get no count.
        ++reported_;
        if (++column_ == terse_columns) {
            out_ << ' ' << reported_ << '/' << selected_ << '\n';
            column_ = 0;
        }
    }

    void end_terse_line() {
        // Does nothing at the start of a row, so a row that has just wrapped is not followed by an
        // empty line. In pretty mode column_ stays 0 and this never prints.
        if (column_ > 0) {
            out_ << '\n';
            column_ = 0;
        }
    }

    void show_successes() {
        if (successes_.empty()) {
            return;
        }
        // Cases are collected in the order they finish, which can differ between parallel runs;
        // sorting by name makes the section comparable from one run to the next.
        std::sort(successes_.begin(), successes_.end(),
                  [](const auto& a, const auto& b) { return a.test->name < b.test->name; });
        out_ << "\nsuccesses:\n";
        for (const PassedCase& passed : successes_) {
            out_ << "\n---- " << printable(passed.test->name) << " ----\n";
            show_child_runs(out_, passed.child_runs);
        }
        // The second pass repeats the names alone, giving a compact list after the possibly long
        // child run records.
        out_ << "\nsuccesses:\n";
        for (const PassedCase& passed : successes_) {
            out_ << "    " << printable(passed.test->name) << '\n';
        }
    }

    void show_failures() {
        if (failures_.empty()) {
            return;
        }
        std::sort(failures_.begin(), failures_.end(),
                  [](const auto& a, const auto& b) { return a.test->name < b.test->name; });
        out_ << "\nfailures:\n\n";
        for (const FailedCase& failed : failures_) {
            out_ << "---- " << printable(failed.test->name) << " ----\n"
                 << printable(failed.failure.message) << '\n';
            // The place where the failure arose is preferred. Without it the test's declaration is
            // named instead, and if the descriptor has no source file either, no location is
            // printed.
            if (failed.failure.where) {
                out_ << "  at " << to_string(*failed.failure.where) << '\n';
            } else if (!failed.test->source_file.empty()) {
                out_ << "  in test declared at " << declared_at(*failed.test) << '\n';
            }
            show_child_runs(out_, failed.child_runs);
            out_ << '\n';
        }
        out_ << "failures:\n";
        for (const FailedCase& failed : failures_) {
            out_ << "    " << printable(failed.test->name) << '\n';
        }
    }

    // Why the run stopped early and the cases it cancelled, which say nothing
    // about the program under test.
    void show_cancelled(const SuiteSummary& summary) {
        const std::string cause = stop_cause(summary);
        // Either part can occur alone: a cause with no cancelled case prints "0 tests cancelled"
        // and ends the line there, while cancelled cases without a cause get the general wording
        // below.
        if (cause.empty() && cancelled_.empty()) {
            return;
        }
        out_ << '\n' << (cause.empty() ? "the run stopped early" : cause) << "; "
             << plural(cancelled_.size(), "test") << " cancelled";
        out_ << (cancelled_.empty() ? "\n" : ":\n");
        std::sort(cancelled_.begin(), cancelled_.end(),
                  [](const auto& a, const auto& b) { return a.test->name < b.test->name; });
        for (const CancelledCase& cancelled : cancelled_) {
            out_ << "    " << printable(cancelled.test->name) << " (" << printable(cancelled.reason)
                 << ")\n";
        }
    }

    // Held by reference, so the stream must outlive the reporter.
    std::ostream& out_;
    bool terse_;
    bool color_;
    ReportDetail detail_;
    std::size_t selected_ = 0;
    std::size_t reported_ = 0;
    // Marks in the current terse row; between calls it lies between 0 and 87.
    std::size_t column_ = 0;
    std::vector<FailedCase> failures_;
    std::vector<PassedCase> successes_;
    std::vector<CancelledCase> cancelled_;
};

}  // namespace

std::unique_ptr<Reporter> make_human_reporter(std::ostream& out, bool terse, bool color,
                                              ReportDetail detail) {
    return std::make_unique<HumanReporter>(out, terse, color, detail);
}

}  // namespace harness
