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
#pragma once

#include <optional>
#include <source_location>
#include <span>
#include <string_view>

#include "harness/descriptor.hpp"

namespace handoff_integration {

// What a definition may say beside the case's name.
struct CaseOptions {
    std::optional<std::string_view> ignore_reason;  // set: the case is ignored
};

constexpr CaseOptions ignored(std::string_view reason) {
    return {reason};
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
