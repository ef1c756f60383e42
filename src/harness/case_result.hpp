// What became of one case: passed, failed with a message (and the position of the
// assertion that failed, when an assertion did), ignored with an optional reason, or
// cancelled: cut off by the end of the run (an interrupt, a lost report), never
// started, or never run as the run could not be carried out, which says nothing
// about the program under test;
// and how that is decided. A failure is an adapter message, an AssertionFailure
// (with its position) or any other exception (its what()). An expected failure
// inverts the verdict as a "should panic" test does: the case passes only when its
// body fails, and with a required message only when the failure message contains
// that text.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harness/child_run_record.hpp"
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

enum class CaseStatus { passed, failed, ignored, cancelled };

// Why a cancelled case has no verdict. A case cut off or never run leaves the run
// without the verdict it was asked for, which JUnit readers must count as an error;
// one the stop kept from starting is only skipped.
enum class Cancellation {
    cut_off,      // it was running when the run was told to stop, whatever its body returned
    not_started,  // the stop kept it from starting
    not_run,      // the run could not be carried out at all
    unfinished,   // the run has not reached it yet (a report written while the run goes on)
};

struct CaseResult {
    const TestDescriptor* test = nullptr;
    CaseStatus status = CaseStatus::passed;
    std::optional<CaseFailure> failure;             // failed; cancelled when cut off
    std::optional<std::string_view> ignore_reason;  // only for ignored
    std::chrono::steady_clock::duration duration{};
    std::vector<ChildRunRecord> child_runs;  // in the order they ended
    std::string cancel_reason;               // only for cancelled
    Cancellation cancellation = Cancellation::cut_off;  // only for cancelled
};

// A cancelled case that JUnit reports as an error: one cut off, never run or unfinished.
bool cancelled_in_error(const CaseResult& result);

// A failed case one of whose children a foreign signal ended (see
// ended_by_foreign_signal): an error of the run rather than a failed check.
bool ended_in_error(const CaseResult& result);

// "FILE:LINE:COLUMN".
std::string to_string(const SourcePosition& position);

// Where the case's name stands in its declaration, as "FILE:LINE:COLUMN".
std::string declared_at(const TestDescriptor& test);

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
