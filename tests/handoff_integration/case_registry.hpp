// The integration cases register themselves. A scenario file defines each case with
//   INTEGRATION_CASE(name) { ...body... }
//   INTEGRATION_CASE(name, ignored("why")) { ...body... }
// which declares the case where it stands. Its name and options come from the
// definition; the position of the name (repository-relative file, 1-based line and
// columns, end column one past the name) comes from the build, which scans the case
// sources (rook_record_case_positions), because compilers disagree on where a macro
// invocation that spans lines stands. Registration runs before main; case_table()
// then holds every case of the executable in ascending byte order of the names,
// kind integration. Two cases of one name do not build: the name is the body's
// function name; nor does a case whose position the build did not record.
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

// Where a case's name begins: repository-relative file, 1-based line and byte column.
struct CasePosition {
    std::string_view file;
    unsigned line = 0;
    unsigned column = 0;
};

// The descriptor of an integration case whose name stands at `name_at`, its end
// column one past the name.
constexpr harness::TestDescriptor describe_case(std::string_view name,
                                                harness::Outcome (*function)(), CaseOptions options,
                                                CasePosition name_at) {
    harness::TestDescriptor descriptor;
    descriptor.name = name;
    descriptor.ignore = options.ignore;
    descriptor.ignore_reason = options.ignore_reason;
    descriptor.source_file = name_at.file;
    descriptor.start_line = name_at.line;
    descriptor.start_column = name_at.column;
    descriptor.end_line = descriptor.start_line;
    descriptor.end_column = descriptor.start_column + static_cast<unsigned>(name.size());
    descriptor.expected_failure = options.expected_failure;
    descriptor.compile_fail = options.compile_fail;
    descriptor.no_run = options.no_run;
    descriptor.kind = harness::TestKind::integration;
    descriptor.function = function;
    return descriptor;
}

// The descriptor of a case in a fixed table, placed where describe_case is called.
constexpr harness::TestDescriptor describe_case(
    std::string_view name, harness::Outcome (*function)() = nullptr, CaseOptions options = {},
    std::source_location called_at = std::source_location::current()) {
    return describe_case(
        name, function, options,
        CasePosition{called_at.file_name(), static_cast<unsigned>(called_at.line()),
                     static_cast<unsigned>(called_at.column())});
}

// One case's entry in the table, made by INTEGRATION_CASE at namespace scope.
class CaseRegistration {
public:
    CaseRegistration(std::string_view name, harness::Outcome (*function)(),
                     const CasePosition& name_at, CaseOptions options = {});
};

std::span<const harness::TestDescriptor> case_table();

}  // namespace handoff_integration

// Use at namespace scope, outside any unnamed namespace, with nothing but blanks
// before INTEGRATION_CASE( on its line. The position is defined by the source the build generates;
// its C language linkage makes it one object whatever namespace declares it.
#define INTEGRATION_CASE(name, ...)                                                        \
    void name();                                                                           \
    extern "C" const ::handoff_integration::CasePosition integration_case_position_##name; \
    const ::handoff_integration::CaseRegistration name##_registration(                     \
        #name, &::harness::adapt<&name>,                                                   \
        integration_case_position_##name __VA_OPT__(, ) __VA_ARGS__);                      \
    void name()
