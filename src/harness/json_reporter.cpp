#include <nlohmann/json.hpp>

#include "harness/reporter.hpp"

namespace harness {
namespace {

using json = nlohmann::ordered_json;

// One JSON object per line per event, in the manner of libtest's json format.
class JsonReporter : public Reporter {
public:
    explicit JsonReporter(std::ostream& out) : out_(out) {}

    void suite_started(std::size_t selected) override {
        emit({{"type", "suite"}, {"event", "started"}, {"test_count", selected}});
    }

    void case_started(const TestDescriptor& test) override {
        emit({{"type", "test"}, {"event", "started"}, {"name", test.name}});
    }

    void case_running_long(const TestDescriptor& test) override {
        emit({{"type", "test"}, {"event", "timeout"}, {"name", test.name}});
    }

    void case_finished(const CaseResult& result) override {
        json event = {{"type", "test"}, {"name", result.test->name}};
        switch (result.status) {
            case CaseStatus::passed:
                event["event"] = "ok";
                event["exec_time"] = exec_time(result.duration);
                break;
            case CaseStatus::failed:
                event["event"] = "failed";
                event["exec_time"] = exec_time(result.duration);
                add_failure(event, result.failure.value_or(CaseFailure{}));
                break;
            case CaseStatus::ignored:
                event["event"] = "ignored";
                if (result.ignore_reason) {
                    event["message"] = *result.ignore_reason;
                }
                break;
        }
        emit(event);
    }

    void suite_finished(const SuiteSummary& summary) override {
        bool ok = summary.failed == 0 && !summary.interrupted_by;
        json event = {{"type", "suite"},
                      {"event", ok ? "ok" : "failed"},
                      {"passed", summary.passed},
                      {"failed", summary.failed},
                      {"ignored", summary.ignored},
                      {"measured", 0},
                      {"filtered_out", summary.filtered_out},
                      {"exec_time", exec_time(summary.elapsed)}};
        if (summary.interrupted_by) {
            event["interrupted_by"] = signal_name(*summary.interrupted_by);
            json names = json::array();
            for (const TestDescriptor* test : summary.not_started) {
                names.push_back(test->name);
            }
            event["not_started"] = std::move(names);
        }
        emit(event);
    }

private:
    static double exec_time(std::chrono::steady_clock::duration duration) {
        return std::chrono::duration<double>(duration).count();
    }

    static void add_failure(json& event, const CaseFailure& failure) {
        event["message"] = failure.message;
        if (failure.where) {
            event["at"] = to_string(*failure.where);
        }
    }

    void emit(const json& event) {
        out_ << event.dump(-1, ' ', false, json::error_handler_t::replace) << '\n' << std::flush;
    }

    std::ostream& out_;
};

}  // namespace

std::unique_ptr<Reporter> make_json_reporter(std::ostream& out) {
    return std::make_unique<JsonReporter>(out);
}

}  // namespace harness
