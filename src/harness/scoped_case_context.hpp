// Installs a case context on the calling thread for the lifetime of the guard, so
// that current_case() answers with it; the previous context comes back afterwards.
// The context must outlive the guard.
#pragma once

#include "harness/case_context.hpp"

namespace harness {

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
