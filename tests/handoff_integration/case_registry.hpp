// The integration cases register themselves. A scenario file defines each case with
//   INTEGRATION_CASE(name) { ...body... }
//   INTEGRATION_CASE(name, ignored("why")) { ...body... }
// which declares the case where it stands: its name, file and line come from the
// compiler, the ignore flag and its reason from the definition. Registration runs
// before main; case_table() then holds every case of the executable in ascending
// byte order of the names, kind integration, with the position of the name in its
// definition (repository-relative file, 1-based line and columns, end column one
// past the name). Two cases of one name do not link: the name is the body's
// function name.
//
// describe_case() is the one way a descriptor is made: the registration uses it,
// and so do fixed tables that hand their cases to the harness themselves.
#pragma once

#include <optional>
#include <source_location>
#include <span>
#include <string_view>

#include "harness/descriptor.hpp"

namespace handoff_integration {

// What a definition may say beside the case's name.
struct CaseOptions {
    bool ignore = false;
    std::optional<std::string_view> ignore_reason;
    harness::ExpectedFailure expected_failure;
    bool no_run = false;
    bool compile_fail = false;
};

constexpr CaseOptions ignored(std::optional<std::string_view> reason = std::nullopt) {
    CaseOptions options;
    options.ignore = true;
    options.ignore_reason = reason;
    return options;
}

// Passes only when the body fails, and with `message` in its failure when one is given.
constexpr CaseOptions expecting_failure(std::optional<std::string_view> message = std::nullopt) {
    CaseOptions options;
    options.expected_failure =
        message ? harness::ExpectedFailure{harness::ExpectedFailure::Mode::with_message, *message}
                : harness::ExpectedFailure{harness::ExpectedFailure::Mode::any, {}};
    return options;
}

constexpr CaseOptions not_run() {
    CaseOptions options;
    options.no_run = true;
    return options;
}

constexpr CaseOptions compile_failing() {
    CaseOptions options;
    options.compile_fail = true;
    return options;
}

// The descriptor of an integration case whose name stands at `name_at`, its end
// column one past the name.
constexpr harness::TestDescriptor describe_case(
    std::string_view name, harness::Outcome (*function)() = nullptr, CaseOptions options = {},
    std::source_location name_at = std::source_location::current()) {
    harness::TestDescriptor descriptor;
    descriptor.name = name;
    descriptor.ignore = options.ignore;
    descriptor.ignore_reason = options.ignore_reason;
    descriptor.source_file = name_at.file_name();
    descriptor.start_line = static_cast<unsigned>(name_at.line());
    descriptor.start_column = static_cast<unsigned>(name_at.column());
    descriptor.end_line = descriptor.start_line;
    descriptor.end_column = descriptor.start_column + static_cast<unsigned>(name.size());
    descriptor.expected_failure = options.expected_failure;
    descriptor.compile_fail = options.compile_fail;
    descriptor.no_run = options.no_run;
    descriptor.kind = harness::TestKind::integration;
    descriptor.function = function;
    return descriptor;
}

// The column at which a case's name stands, counted from the first column of the
// INTEGRATION_CASE that declares it.
inline constexpr unsigned name_offset = std::string_view("INTEGRATION_CASE(").size();

// One case's entry in the table, made by INTEGRATION_CASE at namespace scope.
class CaseRegistration {
public:
    CaseRegistration(std::string_view name, harness::Outcome (*function)(),
                     std::source_location declared_at, CaseOptions options = {});
};

std::span<const harness::TestDescriptor> case_table();

}  // namespace handoff_integration

// Use at namespace scope, outside any unnamed namespace, and write the name right
// after the opening parenthesis: its column is counted from the macro's.
#define INTEGRATION_CASE(name, ...)                                    \
    void name();                                                       \
    const ::handoff_integration::CaseRegistration name##_registration( \
        #name, &::harness::adapt<&name>,                               \
        ::std::source_location::current() __VA_OPT__(, ) __VA_ARGS__); \
    void name()
