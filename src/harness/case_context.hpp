// What a running case may ask of the harness: the safety bound for child runs that
// set no limit of their own, the stop token that fires when the run is
// interrupted, and the log its child runs are recorded in for the report.
// Outside a harness worker the defaults hold (120 s, never stopped, no log).
#pragma once

#include <chrono>
#include <stop_token>

#include "harness/child_run_record.hpp"

namespace harness {

struct CaseContext {
    std::chrono::seconds run_timeout{120};
    std::stop_token stop;
    ChildRunLog* child_runs = nullptr;  // the running case's own log
};

const CaseContext& current_case();

// Installs a case context on the calling thread for the lifetime of the guard, so
// that current_case() answers with it; the previous context comes back afterwards.
// The context must outlive the guard.
class ScopedCaseContext {
public:
    explicit ScopedCaseContext(const CaseContext& context);
    ~ScopedCaseContext();
    ScopedCaseContext(const ScopedCaseContext&) = delete;
    ScopedCaseContext& operator=(const ScopedCaseContext&) = delete;

private:
    const CaseContext* previous_;
};

}  // namespace harness
