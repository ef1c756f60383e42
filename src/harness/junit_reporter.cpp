#include <algorithm>
#include <fstream>
#include <iostream>
#include <string_view>

#include "harness/reporter.hpp"
#include "text/utf8.hpp"

namespace harness {
namespace {

// `value` made safe for XML 1.0 attribute values or, with `in_text`, element text:
// markup characters as entities, in attributes line breaks and tabs as character
// references (they would otherwise be normalised away), other control characters
// as U+FFFD.
std::string xml_escaped(std::string_view value, bool in_text = false) {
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
                out += in_text ? "\n" : "&#10;";
                break;
            case '\r':
                out += "&#13;";
                break;
            case '\t':
                out += in_text ? "\t" : "&#9;";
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

// The cases reported so far and the document they make. Positions go into the
// failure text: the strict JUnit schema has no file or line on a testcase.
class JunitDocument {
public:
    JunitDocument(std::string suite_name, ReportDetail detail)
        : suite_name_(std::move(suite_name)), detail_(detail) {}

    void add(const CaseResult& result) { results_.push_back(result); }

    // The document of the cases added so far, plus the cases `summary` names as
    // not started when it tells of an interruption.
    std::string render(const SuiteSummary& summary) const {
        std::vector<const CaseResult*> cases;
        for (const CaseResult& result : results_) {
            cases.push_back(&result);
        }
        std::string reason;
        std::vector<CaseResult> not_started;
        if (summary.interrupted_by) {
            reason = "not started: interrupted by " + signal_name(*summary.interrupted_by);
            for (const TestDescriptor* test : summary.not_started) {
                not_started.push_back(
                    CaseResult{test, CaseStatus::ignored, std::nullopt, reason, {}, {}});
            }
        }
        for (const CaseResult& result : not_started) {
            cases.push_back(&result);
        }
        std::sort(cases.begin(), cases.end(),
                  [](const auto* a, const auto* b) { return a->test->name < b->test->name; });

        std::size_t errors = 0;
        std::size_t failures = 0;
        std::size_t skipped = 0;
        for (const CaseResult* result : cases) {
            errors += ended_in_error(*result) ? 1 : 0;
            failures += result->status == CaseStatus::failed && !ended_in_error(*result) ? 1 : 0;
            skipped += result->status == CaseStatus::ignored ? 1 : 0;
        }
        std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites>\n  <testsuite" +
                          attribute("name", suite_name_) + attribute("package", suite_name_) +
                          attribute("id", "0") + attribute("tests", std::to_string(cases.size())) +
                          attribute("errors", std::to_string(errors)) +
                          attribute("failures", std::to_string(failures)) +
                          attribute("skipped", std::to_string(skipped)) +
                          attribute("time", seconds_text(summary.elapsed, 3)) + ">\n";
        for (const CaseResult* result : cases) {
            out += testcase(*result);
        }
        out += "  </testsuite>\n</testsuites>\n";
        return out;
    }

private:
    std::string testcase(const CaseResult& result) const {
        const TestDescriptor& test = *result.test;
        std::string out = "    <testcase" + attribute("classname", class_name(test, suite_name_)) +
                          attribute("name", test.name) +
                          attribute("time", seconds_text(result.duration, 3));
        std::string inner;
        switch (result.status) {
            case CaseStatus::passed:
                break;
            case CaseStatus::failed:
                inner = failure(result);
                break;
            case CaseStatus::ignored:
                inner = "      <skipped";
                if (result.ignore_reason) {
                    inner += attribute("message", *result.ignore_reason);
                }
                inner += "/>\n";
                break;
        }
        bool show_runs = result.status == CaseStatus::failed || detail_.show_output;
        if (show_runs && !result.child_runs.empty()) {
            std::string runs;
            for (std::size_t i = 0; i < result.child_runs.size(); ++i) {
                runs += (i == 0 ? "" : "\n") + describe(result.child_runs[i], i + 1);
            }
            inner += "      <system-err>" + xml_escaped(runs, true) + "</system-err>\n";
        }
        if (inner.empty()) {
            return out + "/>\n";
        }
        return out + ">\n" + inner + "    </testcase>\n";
    }

    // An <error> when a signal ended one of the case's children, a <failure> otherwise.
    static std::string failure(const CaseResult& result) {
        CaseFailure failure = result.failure.value_or(CaseFailure{});
        std::string details = failure.message;
        if (failure.where) {
            details += "\n  at " + to_string(*failure.where);
        } else if (!result.test->source_file.empty()) {
            details += "\n  in test declared at " + declared_at(*result.test);
        }
        std::string element = "failure";
        std::string type = "assert";
        for (const ChildRunRecord& record : result.child_runs) {
            if (ended_by_foreign_signal(record)) {
                element = "error";
                type = signal_name(*record.signal);
                details += "\n  a child run was killed by " + type;
                break;
            }
        }
        return "      <" + element + attribute("type", type) +
               attribute("message", failure.message) + ">" + xml_escaped(details, true) + "</" +
               element + ">\n";
    }

    std::string suite_name_;
    ReportDetail detail_;
    std::vector<CaseResult> results_;
};

// Writes the whole document at the end: a stream has no use for drafts.
class JunitReporter : public Reporter {
public:
    JunitReporter(std::ostream& out, std::string suite_name, ReportDetail detail)
        : out_(out), document_(std::move(suite_name), detail) {}

    void suite_started(std::size_t) override {}
    void case_started(const TestDescriptor&) override {}
    void case_running_long(const TestDescriptor&) override {}
    void case_finished(const CaseResult& result) override { document_.add(result); }
    void suite_finished(const SuiteSummary& summary) override {
        out_ << document_.render(summary) << std::flush;
    }

private:
    std::ostream& out_;
    JunitDocument document_;
};

// Replaces the file by the document so far after every case and at the end.
class JunitFileReporter : public Reporter {
public:
    JunitFileReporter(std::filesystem::path file, std::string suite_name, ReportDetail detail)
        : file_(std::move(file)), document_(std::move(suite_name), detail) {}

    void suite_started(std::size_t) override {
        started_at_ = std::chrono::steady_clock::now();
        publish(SuiteSummary{});
    }
    void case_started(const TestDescriptor&) override {}
    void case_running_long(const TestDescriptor&) override {}
    void case_finished(const CaseResult& result) override {
        document_.add(result);
        SuiteSummary so_far;
        so_far.elapsed = std::chrono::steady_clock::now() - started_at_;
        publish(so_far);
    }
    void suite_finished(const SuiteSummary& summary) override { publish(summary); }

private:
    void publish(const SuiteSummary& summary) {
        std::filesystem::path draft = file_;
        draft += ".partial";
        {
            std::ofstream out(draft, std::ios::binary | std::ios::trunc);
            out << document_.render(summary);
            out.flush();
            if (!out) {
                complain("cannot write " + draft.string());
                return;
            }
        }
        std::error_code error;
        std::filesystem::rename(draft, file_, error);
        if (error) {
            complain(error.message());
        }
    }

    // Once: a report file that cannot be written must not drown the console.
    void complain(const std::string& why) {
        if (!complained_) {
            std::cerr << "warning: the report file " << file_ << " could not be written: " << why
                      << '\n';
            complained_ = true;
        }
    }

    std::filesystem::path file_;
    JunitDocument document_;
    std::chrono::steady_clock::time_point started_at_ = std::chrono::steady_clock::now();
    bool complained_ = false;
};

}  // namespace

std::unique_ptr<Reporter> make_junit_reporter(std::ostream& out, std::string suite_name,
                                              ReportDetail detail) {
    return std::make_unique<JunitReporter>(out, std::move(suite_name), detail);
}

std::unique_ptr<Reporter> make_junit_file_reporter(std::filesystem::path file,
                                                   std::string suite_name, ReportDetail detail) {
    return std::make_unique<JunitFileReporter>(std::move(file), std::move(suite_name), detail);
}

}  // namespace harness
