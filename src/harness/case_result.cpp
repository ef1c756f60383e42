#include "harness/case_result.hpp"

#include <algorithm>
#include <exception>

#include "harness/assertions.hpp"

namespace harness {
namespace {

SourcePosition position_of(const std::source_location& where) {
    return {where.file_name(), static_cast<unsigned>(where.line()),
            static_cast<unsigned>(where.column())};
}

std::optional<CaseFailure> call_adapter(const TestDescriptor& test) {
    if (test.function == nullptr) {
        return CaseFailure{"the test has no function to run", std::nullopt};
    }
    // An Outcome that holds a value is the failure message; a successful body returns an empty
    // one.
    if (Outcome message = test.function()) {
        return CaseFailure{std::move(*message), std::nullopt};
    }
    return std::nullopt;
}

}  // namespace

std::optional<CaseFailure> run_body(const TestDescriptor& test) {
    try {
        return call_adapter(test);
    } catch (const AssertionFailure& failure) {
        // This handler alone can give a position, as only an AssertionFailure carries one.
        return CaseFailure{failure.message(), position_of(failure.where())};
    } catch (const std::exception& error) {
        return CaseFailure{error.what(), std::nullopt};
    } catch (...) {
        return CaseFailure{"the test threw an exception that is not a std::exception",
                           std::nullopt};
    }
}

std::optional<CaseFailure> judge(const ExpectedFailure& expected,
                                 std::optional<CaseFailure> observed) {
    using Mode = ExpectedFailure::Mode;
    if (expected.mode == Mode::none) {
        return observed;
    }
    if (!observed) {
        std::string message = "the test did not fail as expected";
        if (expected.mode == Mode::with_message) {
            message += " (expected a failure message containing \"" +
                       std::string(expected.message) + "\")";
        }
        return CaseFailure{std::move(message), std::nullopt};
    }
    // The match is a plain, case-sensitive substring search: expecting "overflow", the message
    // "integer overflow in add" clears the failure and the case passes, while "Overflow" falls
    // through to the mismatch below.
    if (expected.mode == Mode::any ||
        observed->message.find(expected.message) != std::string::npos) {
        return std::nullopt;
    }
    // The new message quotes both texts, and the position of the original assertion is kept so
    // that the report still points at it.
    return CaseFailure{
        "the failure message did not contain the expected text\n"
        "  failure message: " +
            text::quoted(observed->message) +
            "\n    expected text: " + text::quoted(expected.message),
        std::move(observed->where)};
}

bool ended_in_error(const CaseResult& result) {
    // The status is checked first, so a case that passed although a signal ended its child does
    // not count as an error.
    return result.status == CaseStatus::failed &&
           std::any_of(result.child_runs.begin(), result.child_runs.end(), ended_by_foreign_signal);
}

bool cancelled_in_error(const CaseResult& result) {
    return result.status == CaseStatus::cancelled &&
           result.cancellation != Cancellation::not_started;
}

std::string to_string(const SourcePosition& position) {
    return position.file + ":" + std::to_string(position.line) + ":" +
           std::to_string(position.column);
}

std::string declared_at(const TestDescriptor& test) {
    return to_string(
        SourcePosition{std::string(test.source_file), test.start_line, test.start_column});
}

std::string non_zero_status_message(int status) {
    return "the test returned a termination value with a non-zero status code (" +
           std::to_string(status) + ") which indicates a failure";
}

}  // namespace harness
