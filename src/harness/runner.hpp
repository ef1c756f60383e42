// Runs cases in parallel on worker threads. Each worker takes the next case not yet
// taken, installs the run's CaseContext, runs and judges it (a case that found
// nothing wrong still fails when one of its child runs crashed, see crash_failure,
// and a failed case's message is followed by what its sandboxes held); one case's
// failure never stops another. Once the context's stop token fires, no further case
// starts; cases already running are waited for and reported cancelled, whether
// they then fail or pass.
#pragma once

#include <chrono>
#include <cstddef>
#include <span>
#include <vector>

#include "harness/case_context.hpp"
#include "harness/case_result.hpp"
#include "harness/descriptor.hpp"

namespace harness {

// What the runner tells about cases while they run. All calls come from the thread
// that called run_cases, one at a time, so listeners need no locking.
class RunListener {
public:
    virtual ~RunListener() = default;
    virtual void case_started(const TestDescriptor& test) = 0;
    // The case is still running after the runner's long-run threshold; told once.
    virtual void case_running_long(const TestDescriptor& test) = 0;
    virtual void case_finished(const CaseResult& result) = 0;
};

// How long a case runs before the report says so.
inline constexpr std::chrono::seconds long_run_threshold{30};

struct RunSettings {
    std::size_t threads = 0;  // 0: one per case, since cases mostly wait on children
    CaseContext context;
    std::chrono::steady_clock::duration long_run_notice_after = long_run_threshold;
};

struct RunOutcome {
    std::vector<CaseResult> results;  // in the order the cases ended
    std::vector<const TestDescriptor*> not_started;
};

RunOutcome run_cases(std::span<const TestDescriptor* const> cases, const RunSettings& settings,
                     RunListener& listener);

}  // namespace harness
