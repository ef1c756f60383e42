// What a running case may ask of the harness: the program under test (empty outside a
// run or for a table that names none), the safety bound for child runs that
// set no limit of their own, the stop token that fires when the run is
// interrupted, the registry of the process groups its runs start, the log its
// child runs are recorded in for the report, and the record of its sandboxes (see
// CaseSandboxes), with where the run keeps those of failed cases, if it does. Outside
// a harness worker the defaults hold (default_run_timeout, never stopped, no
// registry, no log). And what a case holds until it has ended: what its runs left
// running, say.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "harness/child_run_record.hpp"

namespace process {
class GroupRegistry;
}

namespace harness {

class CaseSandboxes;

// The bound on a child run that sets no limit of its own: the longest limit any case
// sets, so that a program that never ends is judged as soon as the slowest case can
// judge it. A case's own limit is never changed by it.
inline constexpr std::chrono::seconds default_run_timeout{30};

struct CaseContext {
    std::chrono::seconds run_timeout = default_run_timeout;
    std::stop_token stop;
    ChildRunLog* child_runs = nullptr;  // the running case's own log
    process::GroupRegistry* groups = nullptr;
    std::filesystem::path program_under_test;
    std::shared_ptr<CaseSandboxes> sandboxes;  // the running case's own
    std::optional<std::filesystem::path> keep_sandboxes_in;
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

// The resources a case holds until it has ended, installed on the calling thread
// for the guard's lifetime. Released on destruction, newest first: after the case
// body, and so after the case's own clean-up and the removal of its sandboxes (but
// before the removal of those the run keeps until the case is judged).
class CaseHoldings {
public:
    CaseHoldings();
    ~CaseHoldings();
    CaseHoldings(const CaseHoldings&) = delete;
    CaseHoldings& operator=(const CaseHoldings&) = delete;

    void hold(std::shared_ptr<void> resource);

private:
    std::vector<std::shared_ptr<void>> held_;
    CaseHoldings* previous_;
};

// Keeps `resource` until the running case ends; outside a case it is not kept.
void hold_until_case_ends(std::shared_ptr<void> resource);

}  // namespace harness
