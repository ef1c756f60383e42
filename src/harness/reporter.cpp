/*
 * Chooses the reporter for a format, joins two reporters into one, prints the --list output and
 * holds rules that reports share: when to color, when a run has passed, why it stopped and how
 * control characters are shown. Run events go to the reporter that make_reporter() returns,
 * directly or through the tee; a listing involves no reporter and is written straight to the
 * stream. The functions keep no state between calls.
 */
#include "harness/reporter.hpp"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include <nlohmann/json.hpp>

#include "harness/human_reporter.hpp"
#include "harness/json_reporter.hpp"
#include "harness/junit_reporter.hpp"
#include "harness/wording.hpp"

namespace harness {
namespace {

// A nonempty NO_COLOR decides before TERM is read, whatever its value: NO_COLOR=0 turns color off
// as well. An unset TERM allows color.
bool environment_allows_color() {
    const char* no_color = std::getenv("NO_COLOR");
    if (no_color != nullptr && *no_color != '\0') {
        return false;
    }
    const char* term = std::getenv("TERM");
    return term == nullptr || std::string_view(term) != "dumb";
}

void print_json_listing(std::ostream& out, const Selection& selection) {
    using json = nlohmann::ordered_json;
    for (const PlannedCase& planned : selection.cases) {
        const TestDescriptor& test = *planned.test;
        json event = {{"type", "test"},
                      {"event", "discovered"},
                      {"name", test.name},
                      {"ignore", test.ignore},
                      {"source_path", test.source_file},
                      {"start_line", test.start_line},
                      {"start_col", test.start_column},
                      {"end_line", test.end_line},
                      {"end_col", test.end_column}};
        // The key is left out, not set to null, when no reason was given.
        if (test.ignore_reason) {
            event["ignore_message"] = *test.ignore_reason;
        }
        // By default dump() throws on invalid UTF-8; `replace` substitutes U+FFFD, so a stray byte
        // in a name or path cannot cut the listing short. The indent of -1 keeps each object on
        // one line.
        out << event.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
    }
    // Both "tests" and "total" count the selection, ignored cases included: 3 selected and 2
    // filtered out give 3, 3 and 2.
    json completed = {{"type", "suite"},
                      {"event", "completed"},
                      {"tests", selection.cases.size()},
                      {"benchmarks", 0},
                      {"total", selection.cases.size()},
                      {"filtered_out", selection.filtered_out}};
    out << completed.dump() << '\n';
}

// Owns both reporters, which must not be null, and calls them in turn on the caller's thread. A
// write error in one does not keep later events from the other; it shows only through
// write_error().
class TeeReporter : public Reporter {
public:
    TeeReporter(std::unique_ptr<Reporter> first, std::unique_ptr<Reporter> second)
        : first_(std::move(first)), second_(std::move(second)) {}

    void suite_started(const SuiteStart& start) override {
        first_->suite_started(start);
        second_->suite_started(start);
    }
    void case_started(const TestDescriptor& test) override {
        first_->case_started(test);
        second_->case_started(test);
    }
    void case_running_long(const TestDescriptor& test) override {
        first_->case_running_long(test);
        second_->case_running_long(test);
    }
    void case_finished(const CaseResult& result) override {
        first_->case_finished(result);
        second_->case_finished(result);
    }
    void suite_finished(const SuiteSummary& summary) override {
        first_->suite_finished(summary);
        second_->suite_finished(summary);
    }
    std::optional<HarnessError> write_error() const override {
        // When both have failed, only the first reporter's error is returned.
        auto error = first_->write_error();
        return error ? error : second_->write_error();
    }

private:
    std::unique_ptr<Reporter> first_;
    std::unique_ptr<Reporter> second_;
};

}  // namespace

std::unique_ptr<Reporter> make_tee_reporter(std::unique_ptr<Reporter> first,
                                            std::unique_ptr<Reporter> second) {
    return std::make_unique<TeeReporter>(std::move(first), std::move(second));
}

std::unique_ptr<Reporter> make_reporter(const ReportStyle& style, std::ostream& out) {
    switch (style.format) {
        case ReportFormat::terse:
            return make_human_reporter(out, true, style.color, style.detail);
        case ReportFormat::json:
            return make_json_reporter(out, style.detail);
        case ReportFormat::junit:
            return make_junit_reporter(out, style.suite_name, style.detail);
        // Leaves the switch for the return below, which also covers a value outside the
        // enumeration.
        case ReportFormat::pretty:
            break;
    }
    return make_human_reporter(out, false, style.color, style.detail);
}

// An explicit choice overrides both the terminal test and the environment; only `automatic`
// consults them.
bool use_color(ColorChoice choice, bool output_is_terminal) {
    switch (choice) {
        case ColorChoice::always:
            return true;
        case ColorChoice::never:
            return false;
        case ColorChoice::automatic:
            break;
    }
    return output_is_terminal && environment_allows_color();
}

void print_listing(std::ostream& out, const Selection& selection, ReportFormat format) {
    if (format == ReportFormat::json) {
        print_json_listing(out, selection);
    } else {
        for (const PlannedCase& planned : selection.cases) {
            out << planned.test->name << ": test" << (planned.test->ignore ? " (ignored)" : "")
                << '\n';
        }
        // JUnit gets the count as well, since only terse leaves it out.
        if (format != ReportFormat::terse) {
            out << "\n" << selection.cases.size() << " tests\n";
        }
    }
    out << std::flush;
}

// The failure count alone is not enough: an interrupted run, a lost report or a refused empty
// selection can all come with failed == 0. The optional members are tested for presence, not
// value. Ignored and filtered-out cases do not matter.
bool run_passed(const SuiteSummary& summary) {
    return summary.failed == 0 && summary.cancelled == 0 && !summary.interrupted_by &&
           !summary.report_lost && !summary.not_carried_out && !summary.empty_selection_fails;
}

// The first cause that applies wins, so a run that was interrupted and also lost its report names
// only the signal.
std::string stop_cause(const SuiteSummary& summary) {
    if (summary.not_carried_out) {
        return "the run could not be carried out: " + *summary.not_carried_out;
    }
    if (summary.interrupted_by) {
        return "interrupted by " + signal_name(*summary.interrupted_by);
    }
    if (summary.report_lost) {
        return "the report could not be written";
    }
    return "";
}

std::string printable(std::string_view text) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative, pass
        // the `< 0x20` test and index `digits` out of range.
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool c1 = byte == 0xc2 && i + 1 < text.size() &&
                        static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9f;
        if (c1) {
            const auto code = static_cast<unsigned char>(text[++i]);
            out += "\\u{";
            out += digits[code >> 4];
            out += digits[code & 0xf];
            out += '}';
        } else if ((byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7f) {
            out += "\\x";
            out += digits[byte >> 4];
            out += digits[byte & 0xf];
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace harness
