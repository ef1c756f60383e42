/*
 * Keeps the integration cases in one vector sorted by name: constructing a CaseRegistration
 * inserts a descriptor, and case_table() returns a view of that same vector. A later insertion
 * could move the storage and leave the view dangling, so registration must be over before the
 * table is read.
 */
#include "handoff_integration/case_registry.hpp"

#include <algorithm>
#include <vector>

namespace handoff_integration {
namespace {

// Filled during static initialisation, one registration at a time, and only read
// from main on.
std::vector<harness::TestDescriptor>& registered_cases() {
    // Being local to the function, the vector is constructed on first use, so registrations in
    // other source files find it ready whatever their initialisation order.
    static std::vector<harness::TestDescriptor> cases;
    return cases;
}

}  // namespace

CaseRegistration::CaseRegistration(std::string_view name, harness::Outcome (*function)(),
                                   const CasePosition& name_at, CaseOptions options) {
    std::vector<harness::TestDescriptor>& cases = registered_cases();
    // Equal names keep their order of registration, since upper_bound gives the place after them.
    const auto first_later_name =
        std::upper_bound(cases.begin(), cases.end(), name,
                         [](std::string_view wanted, const harness::TestDescriptor& entry) {
                             return wanted < entry.name;
                         });
    cases.insert(first_later_name, describe_case(name, function, options, name_at));
}

std::span<const harness::TestDescriptor> case_table() {
    return registered_cases();
}

}  // namespace handoff_integration
