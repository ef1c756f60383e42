/*
 * Checks the registered cases as the harness gets them from case_table(): their names and order,
 * their flags and the source positions they carry. The tests read the table afresh and share no
 * state, so they can run in any order. The position test also opens the scenario sources through
 * the support helpers, which ties it to a source tree at ROOK_SOURCE_DIR. A case that is added,
 * renamed or removed needs the name list here changed to match.
 */
#include "handoff_integration/case_registry.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/support.hpp"

namespace handoff_integration {
namespace {

namespace fs = std::filesystem;

// The table in the order the harness receives it: a case left out of the build, a
// name registered twice or a registry that keeps registration order all show here.
TEST(CaseRegistry, HoldsTheTwentyCasesInByteOrder) {
    // A vector, not a set, so that order and repeats both count in the comparison. The views are
    // used after the loop, so the characters of the names must outlive the object case_table()
    // returned.
    std::vector<std::string_view> names;
    for (const auto& descriptor : case_table()) {
        names.push_back(descriptor.name);
    }
    EXPECT_EQ(names, (std::vector<std::string_view>{
                         "chain_root_still_uses_stdio_relay",
                         "extract_from_missing_plugin",
                         "extract_from_valid_manifest",
                         "handoff_child_defers_via_sentinel_exit_code",
                         "handoff_child_does_not_wipe_inbox",
                         "handoff_child_env_bypasses_duplicate_guard",
                         "handoff_none_when_bix_kettle_missing",
                         "handoff_none_when_installpath_has_no_binary",
                         "handoff_none_when_installpath_points_to_same_binary",
                         "handoff_none_when_manifest_malformed_passes_through",
                         "handoff_none_when_manifest_missing_passes_through",
                         "is_same_file_literal_path_equality",
                         "is_same_file_nonexistent_pair_returns_false",
                         "nested_psyche_layout",
                         "psyche_relocate_on_start",
                         "psyche_wrapper_5arg_argv_backward_compat",
                         "trampoline_forwards_to_new_binary",
                         "trampoline_guard_breaks_infinite_loop",
                         "under_wrapper_env_causes_exit_2_and_defer_tag",
                         "under_wrapper_env_without_handoff_polls_normally",
                     }));
}

TEST(CaseRegistry, OnlyTheNegativeControlIsIgnored) {
    for (const auto& descriptor : case_table()) {
        SCOPED_TRACE(std::string(descriptor.name));
        // The exception is tied to this exact name; renaming the case sends it to the other
        // branch, where its ignore flag fails the test.
        if (descriptor.name == "chain_root_still_uses_stdio_relay") {
            EXPECT_TRUE(descriptor.ignore);
            EXPECT_EQ(descriptor.ignore_reason,
                      "negative-control: long-running subprocess fixture deferred; positive "
                      "assertion in handoff_child_defers_via_sentinel_exit_code");
            // Asserted, not merely expected, so that a null pointer ends the test before the call
            // below.
            ASSERT_NE(descriptor.function, nullptr);
            // The ignored body is called here all the same, and must come back without a failure.
            EXPECT_FALSE(descriptor.function().has_value());
        } else {
            EXPECT_FALSE(descriptor.ignore);
            EXPECT_FALSE(descriptor.ignore_reason.has_value());
        }
    }
}

TEST(CaseRegistry, EveryCaseIsAPlainIntegrationCase) {
    for (const auto& descriptor : case_table()) {
        SCOPED_TRACE(std::string(descriptor.name));
        EXPECT_EQ(descriptor.kind, harness::TestKind::integration);
        // No case may count a failure as its expected result, so a failing body is always a
        // failing case.
        EXPECT_EQ(descriptor.expected_failure.mode, harness::ExpectedFailure::Mode::none);
        EXPECT_FALSE(descriptor.compile_fail);
        EXPECT_FALSE(descriptor.no_run);
        EXPECT_NE(descriptor.function, nullptr);
    }
}

// The reports show these positions: the file must be repository-relative whatever
// path the compiler was handed, and the columns must frame the name itself.
TEST(CaseRegistry, ReportsWhereEachNameStands) {
    for (const auto& descriptor : case_table()) {
        const std::string name(descriptor.name);
        SCOPED_TRACE(name + " at " + std::string(descriptor.source_file) + ":" +
                     std::to_string(descriptor.start_line) + ":" +
                     std::to_string(descriptor.start_column));
        // The path is compared as a whole, so a longer prefix in front of "tests" fails.
        EXPECT_EQ(fs::path(descriptor.source_file).parent_path(),
                  fs::path("tests/handoff_integration"));
        // A name stands on one line, and its end column is one past its last character: 20
        // characters from column 6 end at 26.
        EXPECT_EQ(descriptor.end_line, descriptor.start_line);
        EXPECT_EQ(descriptor.end_column, descriptor.start_column + name.size());

        // Joining an absolute path would discard the root and still find the file, so this read
        // cannot notice one; the parent check above does.
        const auto lines = support::lines_of(
            support::read_file(fs::path(ROOK_SOURCE_DIR) / descriptor.source_file));
        // Line numbers start at 1. The two assertions keep the index below within the file, also
        // when the file could not be read and there are no lines.
        ASSERT_GE(descriptor.start_line, 1u);
        ASSERT_LE(descriptor.start_line, lines.size());
        const std::string& line = lines[descriptor.start_line - 1];
        ASSERT_GE(descriptor.start_column, 1u);
        // The column also counts from 1, so column 6 becomes index 5, just after "void ". Only the
        // name is compared here, not what stands around it.
        EXPECT_EQ(line.substr(descriptor.start_column - 1, name.size()), name) << line;
    }
}

}  // namespace
}  // namespace handoff_integration
