#include <cerrno>
#include <cstring>
#include <fstream>

#include "harness/reporter.hpp"

namespace harness {
namespace {

// A JSON report that owns the file it writes to.
class JsonFileReporter : public Reporter {
public:
    JsonFileReporter(std::ofstream file, ReportDetail detail)
        : file_(std::move(file)), json_(make_json_reporter(file_, detail)) {}

    void suite_started(std::size_t selected) override { json_->suite_started(selected); }
    void case_started(const TestDescriptor& test) override { json_->case_started(test); }
    void case_running_long(const TestDescriptor& test) override { json_->case_running_long(test); }
    void case_finished(const CaseResult& result) override { json_->case_finished(result); }
    void suite_finished(const SuiteSummary& summary) override { json_->suite_finished(summary); }

private:
    std::ofstream file_;  // declared first, so that it outlives the reporter writing to it
    std::unique_ptr<Reporter> json_;
};

}  // namespace

std::variant<std::unique_ptr<Reporter>, std::string> open_report_file(
    const std::filesystem::path& file, ReportFormat format, std::string suite_name,
    ReportDetail detail) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
        return std::string(std::strerror(errno));
    }
    if (format == ReportFormat::junit) {
        out.close();
        return make_junit_file_reporter(file, std::move(suite_name), detail);
    }
    return std::unique_ptr<Reporter>(std::make_unique<JsonFileReporter>(std::move(out), detail));
}

}  // namespace harness
