/*
 * Checks the table that case_table() returns against a fixed list of names and against the
 * scenario sources themselves. The first tests look at names, order and flags; the later ones open
 * the .cpp files under the source tree, to confirm that each recorded position frames the name in
 * its definition and that the definitions found there match the registered names. The source tree
 * must therefore be present when the tests run, and adding a case means changing the count and the
 * name list here.
 */
#include "case_table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace handoff_integration {
namespace {

namespace fs = std::filesystem;

// The build must define ROOK_SOURCE_DIR as the root of the source tree; the descriptors' relative
// paths are resolved against it.
const fs::path source_dir = ROOK_SOURCE_DIR;
const fs::path scenario_dir = source_dir / "tests" / "handoff_integration";

// A file that cannot be opened gives no lines, which the position test then reports as a line
// number out of range.
std::vector<std::string> lines_of(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A set drops repeated names, so this alone cannot show a duplicate; the callers pair it with a
// count or a multiset.
std::set<std::string> table_names() {
    std::set<std::string> names;
    for (const auto& descriptor : case_table()) {
        names.emplace(descriptor.name);
    }
    return names;
}

TEST(CaseTable, HoldsTheTwentyCasesInByteOrder) {
    const auto cases = case_table();
    // Three checks work together: is_sorted accepts equal neighbours, but twenty entries that
    // yield twenty different names leave no room for a duplicate.
    ASSERT_EQ(cases.size(), 20u);
    EXPECT_TRUE(std::is_sorted(cases.begin(), cases.end(),
                               [](const auto& a, const auto& b) { return a.name < b.name; }));
    EXPECT_EQ(table_names(), (std::set<std::string>{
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

TEST(CaseTable, OnlyTheNegativeControlIsIgnored) {
    for (const auto& descriptor : case_table()) {
        SCOPED_TRACE(std::string(descriptor.name));
        if (descriptor.name == "chain_root_still_uses_stdio_relay") {
            EXPECT_TRUE(descriptor.ignore);
            // An empty optional is unequal to any string, so this also requires that a reason is
            // present.
            EXPECT_EQ(descriptor.ignore_reason,
                      "negative-control: long-running subprocess fixture deferred; positive "
                      "assertion in handoff_child_defers_via_sentinel_exit_code");
            // Stops the test here if the pointer is null, because the next line calls through it.
            ASSERT_NE(descriptor.function, nullptr);
            // Runs the body directly, although the case is marked ignored; an empty result means
            // it reported no failure. The body must stay quick enough for a unit test.
            EXPECT_FALSE(descriptor.function().has_value());
        } else {
            EXPECT_FALSE(descriptor.ignore);
            EXPECT_FALSE(descriptor.ignore_reason.has_value());
        }
    }
}

TEST(CaseTable, EveryCaseIsAPlainIntegrationCase) {
    for (const auto& descriptor : case_table()) {
        SCOPED_TRACE(std::string(descriptor.name));
        EXPECT_EQ(descriptor.kind, harness::TestKind::integration);
        EXPECT_EQ(descriptor.expected_failure.mode, harness::ExpectedFailure::Mode::none);
        // Either flag would have the harness report the case as ignored instead of running it.
        EXPECT_FALSE(descriptor.compile_fail);
        EXPECT_FALSE(descriptor.no_run);
        EXPECT_NE(descriptor.function, nullptr);
    }
}

TEST(CaseTable, PositionsPointAtTheNameInItsDefinition) {
    for (const auto& descriptor : case_table()) {
        const std::string name(descriptor.name);
        SCOPED_TRACE(name + " at " + std::string(descriptor.source_file) + ":" +
                     std::to_string(descriptor.start_line) + ":" +
                     std::to_string(descriptor.start_column));
        // An exact match on the parent rules out absolute paths and subdirectories.
        EXPECT_EQ(fs::path(descriptor.source_file).parent_path(),
                  fs::path("tests/handoff_integration"));
        EXPECT_EQ(descriptor.end_line, descriptor.start_line);
        // Columns count from 1 and the end is exclusive: "nested_psyche_layout" has 20 characters,
        // so from column 6 it ends at column 26.
        EXPECT_EQ(descriptor.end_column, descriptor.start_column + name.size());

        const auto lines = lines_of(source_dir / descriptor.source_file);
        // Both bounds are asserted before indexing, since a line number of 0 would wrap around
        // when 1 is subtracted.
        ASSERT_GE(descriptor.start_line, 1u);
        ASSERT_LE(descriptor.start_line, lines.size());
        const std::string& line = lines[descriptor.start_line - 1];
        ASSERT_GE(descriptor.start_column, 1u);
        const std::size_t at = descriptor.start_column - 1;
        // substr throws when its start lies past the end of the line; a start equal to the length
        // is allowed and gives an empty string, which the checks below report.
        ASSERT_LE(at, line.size()) << line;
        // Five characters must come before the name, so a passing definition has its name at
        // column 6.
        EXPECT_EQ(line.substr(0, at), "void ") << line;
        EXPECT_EQ(line.substr(at, name.size() + 2), name + "()") << line;
    }
}

// A case body is a parameterless void function defined at the start of a line.
std::optional<std::string> defined_case(std::string_view line) {
    constexpr std::string_view opening = "void ";
    if (!line.starts_with(opening)) {
        return std::nullopt;
    }
    line.remove_prefix(opening.size());
    const std::size_t name_end = line.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_");
    // npos is ruled out before substr is called with it, which would throw. For "void foo_1() {"
    // the name ends at 5 and the rest starts with "() {", giving "foo_1"; "void Foo() {" stops at
    // 0 and "void foo(int x) {" fails the last test, so neither counts.
    if (name_end == 0 || name_end == std::string_view::npos ||
        !line.substr(name_end).starts_with("() {")) {
        return std::nullopt;
    }
    return std::string(line.substr(0, name_end));
}

// Every case defined in the scenario sources must be registered, and nothing else.
TEST(CaseTable, RegistersEveryCaseDefinedInTheScenarioSources) {
    // A multiset keeps a name that is defined in two files twice, so the comparison with the
    // unique table names fails.
    std::multiset<std::string> defined;
    for (const auto& entry : fs::directory_iterator(scenario_dir)) {
        // Only .cpp files directly in this directory are read; headers and subdirectories are
        // passed over.
        if (entry.path().extension() != ".cpp") {
            continue;
        }
        for (const std::string& line : lines_of(entry.path())) {
            // The match is on text alone, so a helper written in the same form as a case is
            // counted as one and must be registered or written differently.
            if (auto name = defined_case(line)) {
                defined.insert(std::move(*name));
            }
        }
    }
    const std::set<std::string> names = table_names();
    EXPECT_EQ(defined, std::multiset<std::string>(names.begin(), names.end()));
}

}  // namespace
}  // namespace handoff_integration
