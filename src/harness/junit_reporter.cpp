#include <algorithm>
#include <string_view>

#include "harness/reporter.hpp"
#include "text/utf8.hpp"

namespace harness {
namespace {

// `value` made safe for XML 1.0 text or attribute values: markup characters as
// entities, line breaks and tabs as character references (attributes would
// otherwise normalise them away), other control characters as U+FFFD.
std::string xml_escaped(std::string_view value) {
    std::string out;
    for (char c : text::lossy_utf8(value)) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            case '\n':
                out += "&#10;";
                break;
            case '\r':
                out += "&#13;";
                break;
            case '\t':
                out += "&#9;";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += "\xEF\xBF\xBD";
                } else {
                    out += c;
                }
        }
    }
    return out;
}

std::string attribute(std::string_view name, std::string_view value) {
    return " " + std::string(name) + "=\"" + xml_escaped(value) + "\"";
}

// "tests/handoff_integration/scenarios.cpp" -> "tests.handoff_integration.scenarios".
std::string class_name(const TestDescriptor& test, std::string_view fallback) {
    std::string_view file = test.source_file;
    if (file.empty()) {
        return std::string(fallback);
    }
    if (auto dot = file.rfind('.'); dot != std::string_view::npos && dot > file.rfind('/') + 1) {
        file = file.substr(0, dot);
    }
    std::string name(file);
    std::replace(name.begin(), name.end(), '/', '.');
    return name;
}

// The whole document is written at the end: JUnit XML has no use for progress.
class JunitReporter : public Reporter {
public:
    JunitReporter(std::ostream& out, std::string suite_name)
        : out_(out), suite_name_(std::move(suite_name)) {}

    void suite_started(std::size_t) override {}
    void case_started(const TestDescriptor&) override {}
    void case_running_long(const TestDescriptor&) override {}

    void case_finished(const CaseResult& result) override { results_.push_back(result); }

    void suite_finished(const SuiteSummary& summary) override {
        add_not_started(summary);
        std::sort(results_.begin(), results_.end(),
                  [](const auto& a, const auto& b) { return a.test->name < b.test->name; });
        out_ << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites>\n  <testsuite"
             << attribute("name", suite_name_) << attribute("package", suite_name_)
             << attribute("id", "0") << attribute("tests", std::to_string(results_.size()))
             << attribute("errors", "0") << attribute("failures", std::to_string(summary.failed))
             << attribute("skipped",
                          std::to_string(results_.size() - summary.passed - summary.failed))
             << attribute("time", seconds_text(summary.elapsed, 3)) << ">\n";
        for (const CaseResult& result : results_) {
            write_case(result);
        }
        out_ << "  </testsuite>\n</testsuites>\n" << std::flush;
    }

private:
    void add_not_started(const SuiteSummary& summary) {
        if (!summary.interrupted_by) {
            return;
        }
        not_started_reason_ = "not started: interrupted by " + signal_name(*summary.interrupted_by);
        for (const TestDescriptor* test : summary.not_started) {
            results_.push_back(
                CaseResult{test, CaseStatus::ignored, std::nullopt, not_started_reason_, {}});
        }
    }

    void write_case(const CaseResult& result) {
        const TestDescriptor& test = *result.test;
        out_ << "    <testcase" << attribute("classname", class_name(test, suite_name_))
             << attribute("name", test.name) << attribute("time", seconds_text(result.duration, 3));
        if (!test.source_file.empty()) {
            out_ << attribute("file", test.source_file)
                 << attribute("line", std::to_string(test.start_line));
        }
        switch (result.status) {
            case CaseStatus::passed:
                out_ << "/>\n";
                return;
            case CaseStatus::failed:
                write_failure(result.failure.value_or(CaseFailure{}));
                break;
            case CaseStatus::ignored:
                out_ << ">\n      <skipped";
                if (result.ignore_reason) {
                    out_ << attribute("message", *result.ignore_reason);
                }
                out_ << "/>\n";
                break;
        }
        out_ << "    </testcase>\n";
    }

    void write_failure(const CaseFailure& failure) {
        std::string details = failure.message;
        if (failure.where) {
            details += "\n  at " + to_string(*failure.where);
        }
        out_ << ">\n      <failure" << attribute("type", "assert")
             << attribute("message", failure.message) << ">" << xml_escaped(details)
             << "</failure>\n";
    }

    std::ostream& out_;
    std::string suite_name_;
    std::string not_started_reason_;
    std::vector<CaseResult> results_;
};

}  // namespace

std::unique_ptr<Reporter> make_junit_reporter(std::ostream& out, std::string suite_name) {
    return std::make_unique<JunitReporter>(out, std::move(suite_name));
}

}  // namespace harness
