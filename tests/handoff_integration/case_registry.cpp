#include "handoff_integration/case_registry.hpp"

#include <algorithm>
#include <vector>

namespace handoff_integration {
namespace {

// Filled during static initialisation, one registration at a time, and only read
// from main on.
std::vector<harness::TestDescriptor>& registered_cases() {
    static std::vector<harness::TestDescriptor> cases;
    return cases;
}

harness::TestDescriptor describe(std::string_view name, harness::Outcome (*function)(),
                                 std::source_location declared_at, CaseOptions options) {
    harness::TestDescriptor descriptor;
    descriptor.name = name;
    descriptor.ignore = options.ignore_reason.has_value();
    descriptor.ignore_reason = options.ignore_reason;
    descriptor.source_file = declared_at.file_name();
    descriptor.start_line = static_cast<unsigned>(declared_at.line());
    descriptor.start_column = static_cast<unsigned>(declared_at.column()) + name_offset;
    descriptor.end_line = descriptor.start_line;
    descriptor.end_column = descriptor.start_column + static_cast<unsigned>(name.size());
    descriptor.kind = harness::TestKind::integration;
    descriptor.function = function;
    return descriptor;
}

}  // namespace

CaseRegistration::CaseRegistration(std::string_view name, harness::Outcome (*function)(),
                                   std::source_location declared_at, CaseOptions options) {
    std::vector<harness::TestDescriptor>& cases = registered_cases();
    const auto first_later_name =
        std::upper_bound(cases.begin(), cases.end(), name,
                         [](std::string_view wanted, const harness::TestDescriptor& entry) {
                             return wanted < entry.name;
                         });
    cases.insert(first_later_name, describe(name, function, declared_at, options));
}

std::span<const harness::TestDescriptor> case_table() {
    return registered_cases();
}

}  // namespace handoff_integration
