// What became of one case: passed, failed with a message (and the position of the
// assertion that failed, when an assertion did), or ignored with an optional reason.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "harness/descriptor.hpp"

namespace harness {

struct SourcePosition {
    std::string file;
    unsigned line = 0;
    unsigned column = 0;
};

struct CaseFailure {
    std::string message;
    std::optional<SourcePosition> where;  // set when an assertion failed
};

enum class CaseStatus { passed, failed, ignored };

struct CaseResult {
    const TestDescriptor* test = nullptr;
    CaseStatus status = CaseStatus::passed;
    std::optional<CaseFailure> failure;             // only for failed
    std::optional<std::string_view> ignore_reason;  // only for ignored
    std::chrono::steady_clock::duration duration{};
};

// "FILE:LINE:COLUMN".
std::string to_string(const SourcePosition& position);

}  // namespace harness
