/*
 * Builds the JUnit XML report of a test run as one string. Results are copied in as they arrive;
 * rendering sorts them by name, counts errors, failures and skips, then writes the header, the
 * properties and one element per case, with values passing through a single escaping function. The
 * same document class serves two users: the reporter renders it once to a stream when the suite
 * ends, while a draft can be rendered repeatedly during the run and lists cases still without a
 * result as unfinished. Those cases are known only once the suite's start has been passed in.
 */
#include "harness/junit_reporter.hpp"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "harness/wording.hpp"
#include "text/utf8.hpp"

namespace harness {
namespace {

// A character XML 1.0 cannot hold, shown as a visible escape ("\x1b", "\u{fffe}").
std::string escaped_character(std::string_view code, unsigned value) {
    char buffer[16];
    // Only the length of `code` counts: a single byte gets two hex digits, so 0x07 gives "\x07",
    // and a longer sequence gets the braced form.
    if (code.size() == 1) {
        std::snprintf(buffer, sizeof buffer, "\\x%02x", value);
    } else {
        std::snprintf(buffer, sizeof buffer, "\\u{%x}", value);
    }
    return buffer;
}

// `value` made safe for XML 1.0 attribute values or, with `in_text`, element text:
// invalid UTF-8 as U+FFFD, markup characters as entities, in attributes line breaks
// and tabs as character references (they would otherwise be normalised away), and
// the characters XML 1.0 excludes (the other C0 controls, U+FFFE and U+FFFF) as
// visible escapes.
std::string xml_escaped(std::string_view value, bool in_text = false) {
    // `text` is only a view of this string, so the repaired copy has to live until the function
    // returns.
    const std::string repaired = text::lossy_utf8(value);
    std::string_view text = repaired;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // U+FFFE is EF BF BE in UTF-8 and U+FFFF is EF BF BF. The replacement character U+FFFD, EF
        // BF BD, shares the first two bytes and must pass through, so the third byte decides. The
        // length test keeps text[i + 2] within the view.
        if (text.substr(i, 2) == "\xEF\xBF" && i + 2 < text.size() &&
            (text[i + 2] == '\xBE' || text[i + 2] == '\xBF')) {
            out += escaped_character(text.substr(i, 3), text[i + 2] == '\xBE' ? 0xfffe : 0xffff);
            // The loop's own ++i steps over the third byte.
            i += 2;
            continue;
        }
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
            // A reference in element text too, since an XML parser turns a literal carriage return
            // into a line feed.
            case '\r':
                out += "&#13;";
                break;
            case '\t':
                out += in_text ? "\t" : "&#9;";
                break;
            default:
                // Without the cast, a signed char would make UTF-8 bytes from 0x80 up negative,
                // and they would be escaped as controls.
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += escaped_character(text.substr(i, 1), static_cast<unsigned char>(c));
                } else {
                    out += c;
                }
        }
    }
    return out;
}

// The leading space lets calls be chained after an element name or another attribute. Only `value`
// is escaped, so `name` must already be a valid XML name.
std::string attribute(std::string_view name, std::string_view value) {
    return " " + std::string(name) + "=\"" + xml_escaped(value) + "\"";
}

// "tests/handoff_integration/scenarios.cpp" -> "tests.handoff_integration.scenarios".
std::string class_name(const TestDescriptor& test, std::string_view fallback) {
    std::string_view file = test.source_file;
    if (file.empty()) {
        return std::string(fallback);
    }
    // Strips an extension only from the last path component, and not when the dot opens it: in
    // "a/.cfg" the dot is at 2, which is not above 1 + 1. Without a slash, npos + 1 wraps to 0, so
    // ".cfg" is kept while "x.cpp" becomes "x".
    if (auto dot = file.rfind('.'); dot != std::string_view::npos && dot > file.rfind('/') + 1) {
        file = file.substr(0, dot);
    }
    std::string name(file);
    std::replace(name.begin(), name.end(), '/', '.');
    return name;
}

constexpr std::string_view unfinished_message = "the run did not finish";

std::string property(std::string_view name, std::string_view value) {
    return "      <property" + attribute("name", name) + attribute("value", value) + "/>\n";
}

// What the run came to, for the report's properties: "complete", "unfinished", or
// why it stopped or failed as a whole.
std::string run_state(const SuiteSummary* final_summary) {
    if (final_summary == nullptr) {
        return "unfinished";
    }
    // A stop cause takes precedence over an empty selection when both apply.
    if (std::string cause = stop_cause(*final_summary); !cause.empty()) {
        return cause;
    }
    if (final_summary->empty_selection_fails) {
        return "failed: no test case was selected under --fail-if-no-tests";
    }
    return "complete";
}

// The cases reported so far and the document they make. Positions go into the
// failure text: the strict JUnit schema has no file or line on a testcase.
class JunitDocument final : public JunitDraft {
public:
    JunitDocument(std::string suite_name, ReportDetail detail)
        : suite_name_(std::move(suite_name)), detail_(detail) {}

    void start(const SuiteStart& start) override {
        // The descriptors in the list of cases to run are held by pointer, so they must outlive
        // the document.
        start_ = start;
        started_at_ = std::chrono::steady_clock::now();
    }

    void add(const CaseResult& result) override { results_.push_back(result); }

    std::string render(const SuiteSummary* final_summary) const override {
        // Pointers spare copying the results for the sort. They stay valid because neither
        // `results_` nor `unfinished` changes after its addresses are taken, which is why
        // `unfinished` is filled completely before the second loop and lives as long as `cases`.
        std::vector<const CaseResult*> cases;
        for (const CaseResult& result : results_) {
            cases.push_back(&result);
        }
        std::vector<CaseResult> unfinished;
        if (final_summary == nullptr) {
            unfinished = unfinished_cases();
        }
        for (const CaseResult& result : unfinished) {
            cases.push_back(&result);
        }
        // Makes the document independent of the order in which results were added. Cases of equal
        // name come in no defined order.
        std::sort(cases.begin(), cases.end(),
                  [](const auto* a, const auto* b) { return a->test->name < b->test->name; });

        // Cases cut off, never run or unfinished are errors: a consumer counting
        // errors and failures must not see a clean run in a report of a run that was
        // stopped, could not be carried out or never finished.
        std::size_t errors = 0;
        std::size_t failures = 0;
        std::size_t skipped = 0;
        for (const CaseResult* result : cases) {
            // A failed case for which ended_in_error holds counts as an error and is kept out of
            // the failures; a cancelled case is either an error or skipped. One ordinary failure,
            // one failure ended in error and one ignored case thus give 1 failure, 1 error and 1
            // skipped.
            errors += ended_in_error(*result) || cancelled_in_error(*result) ? 1 : 0;
            failures += result->status == CaseStatus::failed && !ended_in_error(*result) ? 1 : 0;
            skipped += result->status == CaseStatus::ignored ||
                               (result->status == CaseStatus::cancelled &&
                                !cancelled_in_error(*result))
                           ? 1
                           : 0;
        }
        // A draft has no summary to take the duration from, so it measures up to the moment of
        // rendering.
        const auto elapsed = final_summary != nullptr
                                 ? final_summary->elapsed
                                 : std::chrono::steady_clock::now() - started_at_;
        // The totals stand on <testsuites> too, for readers that look no further; the
        // schema Jenkins' readers validate against allows no skipped count there.
        const std::string totals = attribute("tests", std::to_string(cases.size())) +
                                   attribute("failures", std::to_string(failures)) +
                                   attribute("errors", std::to_string(errors));
        const std::string time = attribute("time", seconds_text(elapsed, 3));
        std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites" +
                          attribute("name", suite_name_) + totals + time + ">\n  <testsuite" +
                          attribute("name", suite_name_) + attribute("package", suite_name_) +
                          attribute("id", "0") + attribute("tests", std::to_string(cases.size())) +
                          attribute("errors", std::to_string(errors)) +
                          attribute("failures", std::to_string(failures)) +
                          attribute("skipped", std::to_string(skipped)) + time + ">\n";
        out += properties(final_summary);
        for (const CaseResult* result : cases) {
            out += testcase(*result);
        }
        out += "  </testsuite>\n</testsuites>\n";
        return out;
    }

private:
    // Compares descriptors by address, so two cases of equal name are still told apart. Before
    // start() the list of cases to run is empty and nothing is returned.
    std::vector<CaseResult> unfinished_cases() const {
        std::vector<CaseResult> unfinished;
        for (const TestDescriptor* test : start_.to_run) {
            bool reported = std::any_of(results_.begin(), results_.end(),
                                        [test](const CaseResult& r) { return r.test == test; });
            if (!reported) {
                CaseResult result{test, CaseStatus::cancelled, std::nullopt, std::nullopt, {}, {}, {}};
                // cancelled() chooses the element by this field, not by the status.
                result.cancellation = Cancellation::unfinished;
                result.cancel_reason = std::string(unfinished_message);
                unfinished.push_back(std::move(result));
            }
        }
        return unfinished;
    }

    std::string properties(const SuiteSummary* final_summary) const {
        std::string out = "    <properties>\n";
        if (!start_.program.empty()) {
            out += property("program_under_test", start_.program);
        }
        // Tests for presence, not value, so a seed of 0 is recorded too.
        if (start_.shuffle_seed) {
            out += property("shuffle_seed", std::to_string(*start_.shuffle_seed));
        }
        out += property("run", run_state(final_summary));
        return out + "    </properties>\n";
    }

    std::string testcase(const CaseResult& result) const {
        const TestDescriptor& test = *result.test;
        std::string out = "    <testcase" + attribute("classname", class_name(test, suite_name_)) +
                          attribute("name", test.name) +
                          attribute("time", seconds_text(result.duration, 3));
        // Child elements are gathered first, because whether there are any decides between a
        // self-closing tag and an opening and closing pair.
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
            case CaseStatus::cancelled:
                inner = cancelled(result);
                break;
        }
        bool show_runs = result.status == CaseStatus::failed ||
                         result.status == CaseStatus::cancelled || detail_.show_output;
        std::string err;
        // cancelled() writes only the cancel reason, so a failure already recorded for the case
        // would be missing from the report without this line.
        if (result.status == CaseStatus::cancelled && result.failure) {
            err = "cut off with: " + result.failure->message + "\n";
        }
        if (show_runs && !result.child_runs.empty()) {
            for (std::size_t i = 0; i < result.child_runs.size(); ++i) {
                err += (err.empty() ? "" : "\n") + describe(result.child_runs[i], i + 1);
            }
        }
        if (!err.empty()) {
            inner += "      <system-err>" + xml_escaped(err, true) + "</system-err>\n";
        }
        if (inner.empty()) {
            return out + "/>\n";
        }
        return out + ">\n" + inner + "    </testcase>\n";
    }

    // A case cut off or never run is an error of the run, one kept from starting is
    // skipped.
    static std::string cancelled(const CaseResult& result) {
        // The choice between error and skipped has to match cancelled_in_error, on which render()
        // bases its counts. The last two enumerators share the return after the switch.
        switch (result.cancellation) {
            case Cancellation::unfinished:
                return "      <error" + attribute("type", "unfinished") +
                       attribute("message", unfinished_message) + "/>\n";
            case Cancellation::not_started:
                return "      <skipped" +
                       attribute("message", "cancelled: " + result.cancel_reason) + "/>\n";
            case Cancellation::cut_off:
            case Cancellation::not_run:
                break;
        }
        return "      <error" + attribute("type", "cancelled") +
               attribute("message", "cancelled: " + result.cancel_reason) + "/>\n";
    }

    // An <error> when a signal ended one of the case's children, a <failure> otherwise,
    // typed "timeout" when a child's time limit passed and "assert" when a check failed.
    static std::string failure(const CaseResult& result) {
        // A failed result without a recorded failure is still reported, with a default one in its
        // place.
        CaseFailure failure = result.failure.value_or(CaseFailure{});
        std::string details = failure.message;
        if (failure.where) {
            details += "\n  at " + to_string(*failure.where);
        } else if (!result.test->source_file.empty()) {
            details += "\n  in test declared at " + declared_at(*result.test);
        }
        std::string element = "failure";
        std::string type =
            std::any_of(result.child_runs.begin(), result.child_runs.end(),
                        [](const ChildRunRecord& record) { return record.hit_time_limit; })
                ? "timeout"
                : "assert";
        // Runs after the timeout check and so outranks it: with one child past its limit and
        // another killed by a foreign signal, the type is the signal's name. Only the first such
        // child is named. The element chosen has to agree with ended_in_error, which render()
        // counts by.
        for (const ChildRunRecord& record : result.child_runs) {
            if (ended_by_foreign_signal(record)) {
                element = "error";
                type = signal_name(*record.signal);
                details += "\n  a child run was killed by " + type;
                break;
            }
        }
        // The attribute carries the bare message; the location and any signal note appear only in
        // the element text.
        return "      <" + element + attribute("type", type) +
               attribute("message", failure.message) + ">" + xml_escaped(details, true) + "</" +
               element + ">\n";
    }

    std::string suite_name_;
    ReportDetail detail_;
    SuiteStart start_;
    // Set at construction as well, so that a render before start() still has a time to measure
    // from.
    std::chrono::steady_clock::time_point started_at_ = std::chrono::steady_clock::now();
    // No lock guards the members, so add() and render() must not overlap.
    std::vector<CaseResult> results_;
};

// Writes the whole document at the end: a stream has no use for drafts.
class JunitReporter : public Reporter {
public:
    JunitReporter(std::ostream& out, std::string suite_name, ReportDetail detail)
        : out_(out), document_(std::move(suite_name), detail) {}

    void suite_started(const SuiteStart& start) override { document_.start(start); }
    void case_started(const TestDescriptor&) override {}
    void case_running_long(const TestDescriptor&) override {}
    void case_finished(const CaseResult& result) override { document_.add(result); }
    void suite_finished(const SuiteSummary& summary) override {
        out_ << document_.render(&summary) << std::flush;
    }

private:
    // Only a reference is kept: the stream must outlive the reporter.
    std::ostream& out_;
    JunitDocument document_;
};

}  // namespace

std::unique_ptr<Reporter> make_junit_reporter(std::ostream& out, std::string suite_name,
                                              ReportDetail detail) {
    return std::make_unique<JunitReporter>(out, std::move(suite_name), detail);
}

// Hands out the document itself, so the caller decides when to render and where the text goes.
std::unique_ptr<JunitDraft> make_junit_draft(std::string suite_name, ReportDetail detail) {
    return std::make_unique<JunitDocument>(std::move(suite_name), detail);
}

}  // namespace harness
