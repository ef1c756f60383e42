#include <gtest/gtest.h>

#include <map>

#include "rook/invocation.hpp"

namespace {

namespace fs = std::filesystem;

// The returned function owns the map, so it stays valid after this call. A name that is not in the
// map gives nullopt, while one mapped to "" gives an empty string, which lets tests tell unset
// from empty. std::less<> allows the search by string_view without building a string.
rook::VariableLookup lookup_in(std::map<std::string, std::string, std::less<>> variables) {
    return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        if (found == variables.end()) {
            return std::nullopt;
        }
        return found->second;
    };
}

TEST(ReadEnvironment, HomeFallsBackToUserProfileAndDataHomeToDotBix) {
    // Absolute as this system has it: on Windows with a drive.
    const fs::path profile = fs::absolute("/users/me");
    const rook::Environment environment =
        rook::read_environment(lookup_in({{"HOME", ""}, {"USERPROFILE", profile.string()}}));
    EXPECT_EQ(environment.home, profile);
    EXPECT_EQ(environment.data_home, profile / ".bix");
}

TEST(ReadEnvironment, BixHomeOverridesAndIsMadeAbsolute) {
    const rook::Environment environment =
        rook::read_environment(lookup_in({{"HOME", "/h"}, {"BIX_HOME", "rel/data"}}));
    EXPECT_EQ(environment.home, fs::path("/h"));
    ASSERT_TRUE(environment.data_home);
    // Only absoluteness and the last part are checked, because the rest depends on the directory
    // the test runs in.
    EXPECT_TRUE(environment.data_home->is_absolute());
    EXPECT_EQ(environment.data_home->filename(), "data");
}

TEST(ReadEnvironment, NoHomeAtAllLeavesBothAbsent) {
    const rook::Environment environment = rook::read_environment(lookup_in({}));
    EXPECT_FALSE(environment.home);
    EXPECT_FALSE(environment.data_home);
    EXPECT_FALSE(environment.session_id);
}

TEST(ReadEnvironment, MarkersCountOnlyWhenExactlyOne) {
    const rook::Environment set = rook::read_environment(lookup_in(
        {{"BIX_TRAMPOLINE_GUARD", "1"}, {"ROOK_HANDOFF_CHILD", "1"}, {"ROOK_UNDER_WRAPPER", "1"}}));
    EXPECT_TRUE(set.trampoline_guard);
    EXPECT_TRUE(set.handoff_child);
    EXPECT_TRUE(set.under_wrapper);

    // Near misses: a word, a zero, and a 1 with a space before it.
    const rook::Environment other =
        rook::read_environment(lookup_in({{"BIX_TRAMPOLINE_GUARD", "true"},
                                          {"ROOK_HANDOFF_CHILD", "0"},
                                          {"ROOK_UNDER_WRAPPER", " 1"}}));
    EXPECT_FALSE(other.trampoline_guard);
    EXPECT_FALSE(other.handoff_child);
    EXPECT_FALSE(other.under_wrapper);
}

}  // namespace
