#include "harness/case_context.hpp"

namespace harness {
namespace {

const CaseContext outside_any_case{};
thread_local const CaseContext* installed = nullptr;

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

}  // namespace harness
