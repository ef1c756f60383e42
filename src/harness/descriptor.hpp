// A test case as the harness sees it: a compile-time descriptor with the case's
// name, source position, ignore flag, expected-failure mode, kind and the adapter
// that runs its body and judges the result.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace harness {

enum class TestKind { unit, integration, documentation, unclassified };

struct ExpectedFailure {
    enum class Mode { none, any, with_message };
    Mode mode = Mode::none;
    std::string_view message;  // only for Mode::with_message
};

// What a case's adapter reports when its body returns: nothing on success, the
// failure message otherwise. A body that raises fails through the exception.
using Outcome = std::optional<std::string>;

struct TestDescriptor {
    std::string_view name;
    bool ignore = false;
    std::optional<std::string_view> ignore_reason;
    std::string_view source_file;
    unsigned start_line = 0;
    unsigned start_column = 0;
    unsigned end_line = 0;
    unsigned end_column = 0;
    ExpectedFailure expected_failure;
    bool compile_fail = false;
    bool no_run = false;
    TestKind kind = TestKind::unclassified;
    Outcome (*function)() = nullptr;
};

// The termination status of a body's result: 0 for no result, the value itself for
// an integer result.
inline int termination_status() { return 0; }
inline int termination_status(int status) { return status; }

std::string non_zero_status_message(int status);

// The descriptor function for `Body`: runs it and turns its result's termination
// status into an outcome. Assertion failures propagate to the harness.
template <auto Body>
Outcome adapt() {
    int status = 0;
    if constexpr (std::is_void_v<decltype(Body())>) {
        Body();
    } else {
        status = termination_status(Body());
    }
    if (status == 0) {
        return std::nullopt;
    }
    return non_zero_status_message(status);
}

}  // namespace harness
