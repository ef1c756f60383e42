// Runs one case's adapter and decides whether the case passed. A failure is an
// adapter message, an AssertionFailure (with its position) or any other exception
// (its what()). An expected failure inverts the verdict as a "should panic" test
// does: the case passes only when its body fails, and with a required message only
// when the failure message contains that text.
#pragma once

#include <optional>

#include "harness/case_result.hpp"
#include "harness/descriptor.hpp"

namespace harness {

// How the body ended, before any expectation is applied; nullopt means it returned
// success. Never throws on behalf of the body.
std::optional<CaseFailure> run_body(const TestDescriptor& test);

// The case's failure, if any, once `expected` is applied to how the body ended.
std::optional<CaseFailure> judge(const ExpectedFailure& expected,
                                 std::optional<CaseFailure> observed);

inline std::optional<CaseFailure> run_case(const TestDescriptor& test) {
    return judge(test.expected_failure, run_body(test));
}

}  // namespace harness
