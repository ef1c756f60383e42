/*
 * Keeps one pointer per thread to the installed context and one to the installed holdings. Each
 * guard saves the pointer it replaces and puts it back, so guards on one thread must end in the
 * reverse order of their creation.
 */
#include "harness/case_context.hpp"

#include <utility>

namespace harness {
namespace {

const CaseContext outside_any_case{};
thread_local const CaseContext* installed = nullptr;
thread_local CaseHoldings* installed_holdings = nullptr;

}  // namespace

const CaseContext& current_case() {
    return installed != nullptr ? *installed : outside_any_case;
}

ScopedCaseContext::ScopedCaseContext(const CaseContext& context) : previous_(installed) {
    installed = &context;
}

ScopedCaseContext::~ScopedCaseContext() {
    installed = previous_;
}

CaseHoldings::CaseHoldings() : previous_(installed_holdings) {
    installed_holdings = this;
}

CaseHoldings::~CaseHoldings() {
    // Uninstalled before anything is released: a destructor that calls hold_until_case_ends() must
    // not add to the list being emptied.
    installed_holdings = previous_;
    while (!held_.empty()) {
        held_.pop_back();
    }
}

void CaseHoldings::hold(std::shared_ptr<void> resource) {
    held_.push_back(std::move(resource));
}

void hold_until_case_ends(std::shared_ptr<void> resource) {
    if (installed_holdings != nullptr) {
        installed_holdings->hold(std::move(resource));
    }
}

}  // namespace harness
