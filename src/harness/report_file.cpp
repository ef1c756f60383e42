#include "harness/report_file.hpp"

#include <sstream>

#include "harness/report_target.hpp"
#include "harness/json_reporter.hpp"
#include "harness/junit_reporter.hpp"

namespace harness {
namespace {

// Keeps a report in a ReportTarget: a replaced file holds the whole report so far
// after every event (a draft when the report has one); a device or FIFO gets the
// report's bytes as they come. The first failed write is kept and ends writing.
class FileReporter : public Reporter {
public:
    explicit FileReporter(ReportTarget target) : target_(std::move(target)) {}

    std::optional<HarnessError> write_error() const override { return error_; }

protected:
    bool replaced_whole() const { return target_.replaced_whole(); }

    void publish(std::string_view document) {
        if (!error_) {
            keep_error(target_.publish(document));
        }
    }
    void append(std::string_view bytes) {
        if (!error_) {
            keep_error(target_.append(bytes));
        }
    }

private:
    void keep_error(std::optional<HarnessError> error) {
        if (error) {
            error->message = "the report file " + target_.name().string() + ": " + error->message;
            error_ = std::move(error);
        }
    }

    ReportTarget target_;
    std::optional<HarnessError> error_;
};

// The JSON lines of the console's format; a replaced file is rewritten after every
// event, so that it ends with the final event only when the run is complete.
class JsonFileReporter final : public FileReporter {
public:
    JsonFileReporter(ReportTarget target, ReportDetail detail)
        : FileReporter(std::move(target)), json_(make_json_reporter(events_, detail)) {}

    void suite_started(const SuiteStart& start) override {
        json_->suite_started(start);
        write();
    }
    void case_started(const TestDescriptor& test) override {
        json_->case_started(test);
        write();
    }
    void case_running_long(const TestDescriptor& test) override {
        json_->case_running_long(test);
        write();
    }
    void case_finished(const CaseResult& result) override {
        json_->case_finished(result);
        write();
    }
    void suite_finished(const SuiteSummary& summary) override {
        json_->suite_finished(summary);
        write();
    }

private:
    void write() {
        std::string fresh = events_.str();
        events_.str("");
        if (replaced_whole()) {
            whole_ += fresh;
            publish(whole_);
        } else {
            append(fresh);
        }
    }

    std::ostringstream events_;  // declared first, so that it outlives the reporter writing to it
    std::unique_ptr<Reporter> json_;
    std::string whole_;
};

// A replaced file holds a valid document after every case, the cases not yet
// finished listed as errors; a device or FIFO gets the final document only.
class JunitFileReporter final : public FileReporter {
public:
    JunitFileReporter(ReportTarget target, std::string suite_name, ReportDetail detail)
        : FileReporter(std::move(target)), draft_(make_junit_draft(std::move(suite_name), detail)) {}

    void suite_started(const SuiteStart& start) override {
        draft_->start(start);
        publish_draft();
    }
    void case_started(const TestDescriptor&) override {}
    void case_running_long(const TestDescriptor&) override {}
    void case_finished(const CaseResult& result) override {
        draft_->add(result);
        publish_draft();
    }
    void suite_finished(const SuiteSummary& summary) override {
        const std::string document = draft_->render(&summary);
        if (replaced_whole()) {
            publish(document);
        } else {
            append(document);
        }
    }

private:
    void publish_draft() {
        if (replaced_whole()) {
            publish(draft_->render(nullptr));
        }
    }

    std::unique_ptr<JunitDraft> draft_;
};

}  // namespace

HarnessResult<std::unique_ptr<Reporter>> open_report_file(const std::filesystem::path& file,
                                                          ReportFormat format,
                                                          std::string suite_name,
                                                          ReportDetail detail) {
    auto opened = ReportTarget::open(file);
    if (auto* error = std::get_if<HarnessError>(&opened)) {
        return run_broken("cannot write the report file " + file.string() + ": " + error->message,
                          error->cause);
    }
    ReportTarget target = std::get<ReportTarget>(std::move(opened));
    if (format == ReportFormat::junit) {
        return std::unique_ptr<Reporter>(
            std::make_unique<JunitFileReporter>(std::move(target), std::move(suite_name), detail));
    }
    return std::unique_ptr<Reporter>(std::make_unique<JsonFileReporter>(std::move(target), detail));
}

}  // namespace harness
