#include "harness/reporter.hpp"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <nlohmann/json.hpp>

namespace harness {
namespace {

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
        if (test.ignore_reason) {
            event["ignore_message"] = *test.ignore_reason;
        }
        out << event.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
    }
    json completed = {{"type", "suite"},
                      {"event", "completed"},
                      {"tests", selection.cases.size()},
                      {"benchmarks", 0},
                      {"total", selection.cases.size()},
                      {"filtered_out", selection.filtered_out}};
    out << completed.dump() << '\n';
}

class TeeReporter : public Reporter {
public:
    TeeReporter(std::unique_ptr<Reporter> first, std::unique_ptr<Reporter> second)
        : first_(std::move(first)), second_(std::move(second)) {}

    void suite_started(std::size_t selected) override {
        first_->suite_started(selected);
        second_->suite_started(selected);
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
        case ReportFormat::pretty:
            break;
    }
    return make_human_reporter(out, false, style.color, style.detail);
}

bool use_color(ColorChoice choice) {
    switch (choice) {
        case ColorChoice::always:
            return true;
        case ColorChoice::never:
            return false;
        case ColorChoice::automatic:
            break;
    }
    return isatty(STDOUT_FILENO) == 1 && environment_allows_color();
}

void print_listing(std::ostream& out, const Selection& selection, ReportFormat format) {
    if (format == ReportFormat::json) {
        print_json_listing(out, selection);
    } else {
        for (const PlannedCase& planned : selection.cases) {
            out << planned.test->name << ": test" << (planned.test->ignore ? " (ignored)" : "")
                << '\n';
        }
        if (format != ReportFormat::terse) {
            out << "\n" << selection.cases.size() << " tests, 0 benchmarks\n";
        }
    }
    out << std::flush;
}

std::string signal_name(int signal_number) {
    if (const char* abbreviation = sigabbrev_np(signal_number)) {
        return "SIG" + std::string(abbreviation);
    }
    return "signal " + std::to_string(signal_number);
}

std::string seconds_text(std::chrono::steady_clock::duration duration, int decimals) {
    double seconds = std::chrono::duration<double>(duration).count();
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, seconds);
    return buffer;
}

}  // namespace harness
