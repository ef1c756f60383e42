// The report as a JUnit XML document, and the draft of it that a report file rewrites
// as the run goes on.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "harness/reporter.hpp"

namespace harness {

std::unique_ptr<Reporter> make_junit_reporter(std::ostream& out, std::string suite_name,
                                              ReportDetail detail = {});

// The JUnit document of a run so far: what the file reporter of --logfile rewrites
// after every case. Cases to run that have not finished are listed as errors ("the
// run did not finish") until `final_summary` is given.
class JunitDraft {
public:
    virtual ~JunitDraft() = default;
    virtual void start(const SuiteStart& start) = 0;
    virtual void add(const CaseResult& result) = 0;
    virtual std::string render(const SuiteSummary* final_summary) const = 0;
};
std::unique_ptr<JunitDraft> make_junit_draft(std::string suite_name, ReportDetail detail);

}  // namespace harness
