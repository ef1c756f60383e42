// What the parallel runner tells about cases while they run. All calls come from
// the thread that called run_cases, one at a time, so listeners need no locking.
#pragma once

#include "harness/case_result.hpp"
#include "harness/descriptor.hpp"

namespace harness {

class RunListener {
public:
    virtual ~RunListener() = default;
    virtual void case_started(const TestDescriptor& test) = 0;
    // The case is still running after the runner's long-run threshold; told once.
    virtual void case_running_long(const TestDescriptor& test) = 0;
    virtual void case_finished(const CaseResult& result) = 0;
};

}  // namespace harness
