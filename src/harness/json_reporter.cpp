#include "harness/json_reporter.hpp"

#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "harness/wording.hpp"

namespace harness {
namespace {

using json = nlohmann::ordered_json;

// Only a flood has dropped bytes; other records keep their usual members.
void add_dropped(json& entry, const char* key, const StreamTail& tail) {
    if (tail.dropped_bytes > 0) {
        entry[key] = tail.dropped_bytes;
    }
}

json record_json(const ChildRunRecord& record) {
    json environment = json::object();
    // Starting from an explicit object makes an empty environment come out as {} and not as null.
    for (const auto& [name, value] : record.environment) {
        environment[name] = value;
    }
    // The limit, exit code and signal start as null and are overwritten only when known, so these
    // keys are present in each record and a reader can tell "none" from a missing member. Times
    // are in seconds with a fraction.
    json entry = {{"program", record.program},
                  {"args", record.args},
                  {"env", std::move(environment)},
                  {"time_limit", nullptr},
                  {"timed_out", record.hit_time_limit},
                  {"exit_code", nullptr},
                  {"signal", nullptr},
                  {"wall_time", std::chrono::duration<double>(record.wall_time).count()}};
    if (record.time_limit) {
        // Tells a limit set by the case itself from the one that applies to the run, next to its
        // length in seconds.
        entry["time_limit"] = {
            {"seconds", record.time_limit->seconds.count()},
            {"source",
             record.time_limit->source == TimeLimit::Source::case_limit ? "case" : "run_timeout"}};
    }
    if (record.exit_code) {
        entry["exit_code"] = *record.exit_code;
    }
    if (record.signal) {
        entry["signal"] = signal_name(*record.signal);
    }
    // A child that was not run has no output to describe, so its reason takes the place of the
    // stream members. Otherwise the captured byte count stands beside the tail, which may be
    // shorter than what was captured.
    if (record.not_run) {
        entry["not_run"] = *record.not_run;
    } else {
        entry["stderr_tail"] = record.standard_error.text;
        entry["stderr_bytes"] = record.standard_error.captured_bytes;
        entry["stdout_tail"] = record.standard_output.text;
        entry["stdout_bytes"] = record.standard_output.captured_bytes;
        add_dropped(entry, "stderr_dropped_bytes", record.standard_error);
        add_dropped(entry, "stdout_dropped_bytes", record.standard_output);
    }
    return entry;
}

json records_json(const std::vector<ChildRunRecord>& records) {
    // An explicit array, so that an empty list would be written as [] and not as null.
    json list = json::array();
    for (const ChildRunRecord& record : records) {
        list.push_back(record_json(record));
    }
    return list;
}

// One JSON object per line per event, in the grammar of libtest's json format that
// its converters read: every case opens with "started" and ends with "ok",
// "failed" or "ignored", the suite with "ok" or "failed". What that grammar has no
// event for (a cancellation, the child runs) travels as extra members, which such
// readers pass over; a failed case's text is also in "stdout", where they look.
class JsonReporter : public Reporter {
public:
    JsonReporter(std::ostream& out, ReportDetail detail) : out_(out), detail_(detail) {}

    void suite_started(const SuiteStart& start) override {
        json event = {{"type", "suite"}, {"event", "started"}, {"test_count", start.selected}};
        if (!start.program.empty()) {
            event["program"] = start.program;
        }
        if (start.shuffle_seed) {
            event["shuffle_seed"] = *start.shuffle_seed;
        }
        emit(event);
    }

    void case_started(const TestDescriptor& test) override {
        started_.insert(&test);
        emit({{"type", "test"}, {"event", "started"}, {"name", test.name}});
    }

    void case_running_long(const TestDescriptor& test) override {
        // "timeout" only says that the case has been running for long; it does not end the case,
        // whose result is still reported by case_finished.
        emit({{"type", "test"}, {"event", "timeout"}, {"name", test.name}});
    }

    void case_finished(const CaseResult& result) override {
        // Ignored cases and those never started are told without a start of their own.
        if (!started_.contains(result.test)) {
            case_started(*result.test);
        }
        started_.erase(result.test);
        json event = {{"type", "test"}, {"name", result.test->name}};
        switch (result.status) {
            case CaseStatus::passed:
                event["event"] = "ok";
                event["exec_time"] = exec_time(result.duration);
                if (detail_.show_output && !result.child_runs.empty()) {
                    event["child_runs"] = records_json(result.child_runs);
                }
                break;
            case CaseStatus::failed:
                event["event"] = "failed";
                event["exec_time"] = exec_time(result.duration);
                add_failure(event, result.failure.value_or(CaseFailure{}));
                event["stdout"] = failure_text(result, "");
                if (!result.child_runs.empty()) {
                    event["child_runs"] = records_json(result.child_runs);
                }
                break;
            case CaseStatus::ignored:
                event["event"] = "ignored";
                if (result.ignore_reason) {
                    event["message"] = *result.ignore_reason;
                }
                break;
            case CaseStatus::cancelled:
                // A case cut off or never run ends as failed, so that no reader of the
                // stream takes the run for clean; one never started is ignored.
                if (result.cancellation == Cancellation::not_started) {
                    event["event"] = "ignored";
                    event["message"] = "cancelled: " + result.cancel_reason;
                } else {
                    event["event"] = "failed";
                    event["exec_time"] = exec_time(result.duration);
                    if (result.failure) {
                        add_failure(event, *result.failure);
                    } else {
                        event["message"] = "cancelled: " + result.cancel_reason;
                    }
                    event["stdout"] =
                        failure_text(result, "cancelled: " + result.cancel_reason + "\n");
                }
                event["cancelled"] = result.cancel_reason;
                if (!result.child_runs.empty()) {
                    event["child_runs"] = records_json(result.child_runs);
                }
                break;
        }
        emit(event);
    }

    void suite_finished(const SuiteSummary& summary) override {
        json event = {{"type", "suite"},
                      {"event", run_passed(summary) ? "ok" : "failed"},
                      {"passed", summary.passed},
                      {"failed", summary.failed},
                      {"cancelled", summary.cancelled},
                      {"ignored", summary.ignored},
                      {"measured", 0},
                      {"filtered_out", summary.filtered_out},
                      {"exec_time", exec_time(summary.elapsed)}};
        if (summary.interrupted_by) {
            event["interrupted_by"] = signal_name(*summary.interrupted_by);
        }
        if (summary.report_lost) {
            event["report_lost"] = *summary.report_lost;
        }
        if (summary.not_carried_out) {
            event["message"] = stop_cause(summary);
        } else if (summary.empty_selection_fails) {
            event["message"] = "no test case was selected under --fail-if-no-tests";
        }
        emit(event);
    }

private:
    // Converts clock ticks to fractional seconds: 1500 milliseconds become 1.5.
    static double exec_time(std::chrono::steady_clock::duration duration) {
        return std::chrono::duration<double>(duration).count();
    }

    // What a failed case's report says, as the pretty report shows it: `lead`, the
    // message, where it failed, the records of its child runs.
    static std::string failure_text(const CaseResult& result, std::string lead) {
        std::string text = std::move(lead);
        if (result.failure) {
            text += result.failure->message + "\n";
            if (result.failure->where) {
                text += "  at " + to_string(*result.failure->where) + "\n";
            } else if (!result.test->source_file.empty()) {
                text += "  in test declared at " + declared_at(*result.test) + "\n";
            }
        }
        for (std::size_t i = 0; i < result.child_runs.size(); ++i) {
            text += "\n" + describe(result.child_runs[i], i + 1);
        }
        return text;
    }

    static void add_failure(json& event, const CaseFailure& failure) {
        event["message"] = failure.message;
        if (failure.where) {
            event["at"] = to_string(*failure.where);
        }
    }

    void emit(const json& event) {
        // Indent -1 keeps the object on one line, and newlines inside strings are escaped, so a
        // line break always ends an event. Child output can hold bytes that are not UTF-8; with
        // the replace handler they become U+FFFD, where the default handler would throw. The flush
        // lets a reader follow the run as it happens.
        out_ << event.dump(-1, ' ', false, json::error_handler_t::replace) << '\n' << std::flush;
    }

    std::ostream& out_;
    ReportDetail detail_;
    std::set<const TestDescriptor*> started_;  // started and not yet finished
};

}  // namespace

// The reporter keeps a reference to the stream, which must outlive it.
std::unique_ptr<Reporter> make_json_reporter(std::ostream& out, ReportDetail detail) {
    return std::make_unique<JsonReporter>(out, detail);
}

}  // namespace harness
