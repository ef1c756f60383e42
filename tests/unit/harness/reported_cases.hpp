#pragma once

// The case results that the reporter tests hand to reporters: a passed case, and a
// failed one whose failure holds the child runs given.

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include "handoff_integration/case_registry.hpp"
#include "harness/case_result.hpp"

namespace reported {

inline constexpr harness::TestDescriptor slow = handoff_integration::describe_case("slow_case");
inline constexpr harness::TestDescriptor crashing =
    handoff_integration::describe_case("crashing_case");

inline harness::CaseResult passed(const harness::TestDescriptor& test) {
    return harness::CaseResult{
        &test, harness::CaseStatus::passed, std::nullopt, std::nullopt, {}, {}, {}};
}

inline harness::CaseResult failed_with(std::vector<harness::ChildRunRecord> records) {
    return harness::CaseResult{
        &crashing,
        harness::CaseStatus::failed,
        harness::CaseFailure{"assertion `left == right` failed\n  left: -1\n right: 0",
                             harness::SourcePosition{"scenario.cpp", 12, 5}},
        std::nullopt,
        {},
        std::move(records),
        {}};
}

}  // namespace reported
