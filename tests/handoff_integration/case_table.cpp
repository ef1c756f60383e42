/*
 * Builds the registry as a constexpr array, so the table is complete before any code runs and
 * needs no start-up registration. Each row pairs a case's name and source position with its body,
 * wrapped by harness::adapt into the function type the harness calls. Rows go through
 * integration_case, and the ignored one is then passed through ignored_case. A static_assert over
 * the finished array stops the build when a row is out of order or repeats a name, and
 * case_table() hands out a view of that same array.
 */
#include "case_table.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "cases.hpp"

namespace handoff_integration {
namespace {

// Makes the descriptor of a case that is meant to run. Only the fields named here are set; the
// others, such as the ignore flag, keep the descriptor's defaults. It is constexpr because the
// rows are evaluated while the array is being compiled.
constexpr harness::TestDescriptor integration_case(std::string_view name, std::string_view file,
                                                   unsigned line, unsigned column,
                                                   harness::Outcome (*function)()) {
    harness::TestDescriptor descriptor;
    descriptor.name = name;
    descriptor.source_file = file;
    descriptor.start_line = line;
    descriptor.start_column = column;
    // A case name is a single identifier and cannot span lines, so its end line is its start line.
    descriptor.end_line = line;
    // The end column is exclusive and follows from the name's length in bytes, so a rename needs
    // no second edit here. For nested_psyche_layout, 20 bytes starting at column 6, it is 6 + 20 =
    // 26. The cast brings the size_t length to the unsigned type of the columns.
    descriptor.end_column = column + static_cast<unsigned>(name.size());
    descriptor.kind = harness::TestKind::integration;
    descriptor.function = function;
    return descriptor;
}

// Takes a finished descriptor by value, marks that copy and returns it, so it can wrap an
// integration_case call inside the table. Name, position, kind and function stay as they were: an
// ignored case is still listed in full, and its body must still exist for the program to link.
constexpr harness::TestDescriptor ignored_case(harness::TestDescriptor descriptor,
                                               std::string_view reason) {
    descriptor.ignore = true;
    descriptor.ignore_reason = reason;
    return descriptor;
}

// Positions are kept true by tests/unit/integration/case_table_test.cpp.
constexpr std::array<harness::TestDescriptor, 20> cases{{
    ignored_case(integration_case("chain_root_still_uses_stdio_relay",
                                  "tests/handoff_integration/handoff_child.cpp", 117, 6,
                                  &harness::adapt<&chain_root_still_uses_stdio_relay>),
                 "negative-control: long-running subprocess fixture deferred; positive "
                 "assertion in handoff_child_defers_via_sentinel_exit_code"),
    integration_case("extract_from_missing_plugin", "tests/handoff_integration/library_checks.cpp",
                     32, 6, &harness::adapt<&extract_from_missing_plugin>),
    integration_case("extract_from_valid_manifest", "tests/handoff_integration/library_checks.cpp",
                     25, 6, &harness::adapt<&extract_from_valid_manifest>),
    integration_case("handoff_child_defers_via_sentinel_exit_code",
                     "tests/handoff_integration/handoff_child.cpp", 85, 6,
                     &harness::adapt<&handoff_child_defers_via_sentinel_exit_code>),
    integration_case("handoff_child_does_not_wipe_inbox",
                     "tests/handoff_integration/handoff_child.cpp", 62, 6,
                     &harness::adapt<&handoff_child_does_not_wipe_inbox>),
    integration_case("handoff_child_env_bypasses_duplicate_guard",
                     "tests/handoff_integration/handoff_child.cpp", 33, 6,
                     &harness::adapt<&handoff_child_env_bypasses_duplicate_guard>),
    integration_case("handoff_none_when_bix_kettle_missing",
                     "tests/handoff_integration/pass_through.cpp", 67, 6,
                     &harness::adapt<&handoff_none_when_bix_kettle_missing>),
    integration_case("handoff_none_when_installpath_has_no_binary",
                     "tests/handoff_integration/pass_through.cpp", 75, 6,
                     &harness::adapt<&handoff_none_when_installpath_has_no_binary>),
    integration_case("handoff_none_when_installpath_points_to_same_binary",
                     "tests/handoff_integration/pass_through.cpp", 85, 6,
                     &harness::adapt<&handoff_none_when_installpath_points_to_same_binary>),
    integration_case("handoff_none_when_manifest_malformed_passes_through",
                     "tests/handoff_integration/pass_through.cpp", 59, 6,
                     &harness::adapt<&handoff_none_when_manifest_malformed_passes_through>),
    integration_case("handoff_none_when_manifest_missing_passes_through",
                     "tests/handoff_integration/pass_through.cpp", 49, 6,
                     &harness::adapt<&handoff_none_when_manifest_missing_passes_through>),
    integration_case("is_same_file_literal_path_equality",
                     "tests/handoff_integration/library_checks.cpp", 38, 6,
                     &harness::adapt<&is_same_file_literal_path_equality>),
    integration_case("is_same_file_nonexistent_pair_returns_false",
                     "tests/handoff_integration/library_checks.cpp", 45, 6,
                     &harness::adapt<&is_same_file_nonexistent_pair_returns_false>),
    integration_case("nested_psyche_layout", "tests/handoff_integration/psyche_layout.cpp", 42, 6,
                     &harness::adapt<&nested_psyche_layout>),
    integration_case("psyche_relocate_on_start", "tests/handoff_integration/psyche_layout.cpp", 62,
                     6, &harness::adapt<&psyche_relocate_on_start>),
    integration_case("psyche_wrapper_5arg_argv_backward_compat",
                     "tests/handoff_integration/legacy_argv.cpp", 47, 6,
                     &harness::adapt<&psyche_wrapper_5arg_argv_backward_compat>),
    integration_case("trampoline_forwards_to_new_binary",
                     "tests/handoff_integration/trampoline.cpp", 36, 6,
                     &harness::adapt<&trampoline_forwards_to_new_binary>),
    integration_case("trampoline_guard_breaks_infinite_loop",
                     "tests/handoff_integration/trampoline.cpp", 66, 6,
                     &harness::adapt<&trampoline_guard_breaks_infinite_loop>),
    integration_case("under_wrapper_env_causes_exit_2_and_defer_tag",
                     "tests/handoff_integration/under_wrapper.cpp", 29, 6,
                     &harness::adapt<&under_wrapper_env_causes_exit_2_and_defer_tag>),
    integration_case("under_wrapper_env_without_handoff_polls_normally",
                     "tests/handoff_integration/under_wrapper.cpp", 55, 6,
                     &harness::adapt<&under_wrapper_env_without_handoff_polls_normally>),
}};

// Looks for a neighbouring pair that breaks the order; finding none, adjacent_find returns end()
// and the table is good. Comparing neighbours is enough, because strict order between each pair
// carries over to the whole table, which also rules out two equal names far apart.
constexpr bool sorted_and_unique() {
    return std::adjacent_find(cases.begin(), cases.end(), [](const auto& a, const auto& b) {
               // The test is inverted: it is true for a bad pair. Using >= instead of > makes
               // equal names bad as well. extract_from_missing_plugin before
               // extract_from_valid_manifest passes, since 'm' is less than 'v'; swapped, the pair
               // would be reported.
               return a.name >= b.name;
           }) == cases.end();
}
// A new row therefore has to be inserted at its sorted place, not appended, and the array's size
// raised with it.
static_assert(sorted_and_unique(), "cases must be in ascending byte order of their names");

}  // namespace

// The span points at the constexpr array, which has static storage, so it stays valid for the
// whole run and the caller owns nothing.
std::span<const harness::TestDescriptor> case_table() {
    return cases;
}

}  // namespace handoff_integration
