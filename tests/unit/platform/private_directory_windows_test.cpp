/*
 * Checks that directories made for one user on Windows admit that user alone, and that creating
 * one never takes over an entry already there. It covers both ways of making them, under a given
 * name and under a fresh name with a prefix, and the system's temporary directory, under which the
 * scratch directory of these tests is itself made.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/private_directory.hpp"
#include "platform_fixture.hpp"
#include "windows_support/private_access.hpp"

namespace {

namespace fs = std::filesystem;

using windows_support::expect_only_the_user_may_enter;

class PrivateDirectory : public platform_test::Scratch {};

TEST_F(PrivateDirectory, GrantsTheCurrentUserAloneFullAccess) {
    const fs::path dir = at("private");
    ASSERT_TRUE(platform::create_private_directory(dir));
    expect_only_the_user_may_enter(dir);
    const auto unique = platform::create_unique_private_directory(scratch.path(), "unique-");
    ASSERT_TRUE(unique) << unique.error().message();
    expect_only_the_user_may_enter(*unique);
}

TEST_F(PrivateDirectory, AnExistingEntryIsRefusedAndLeftAsItIs) {
    platform_test::write_file(at("taken"), "kept");
    const platform::SystemResult<void> made = platform::create_private_directory(at("taken"));
    ASSERT_FALSE(made);
    // An existing entry is an error even when, as here, it is no directory, so success means that
    // the caller's directory is new.
    EXPECT_EQ(made.error().code, std::errc::file_exists);
    EXPECT_TRUE(fs::is_regular_file(at("taken")));
    // Missing parents are not created along the way.
    EXPECT_FALSE(platform::create_private_directory(at("missing") / "child"));
}

TEST_F(PrivateDirectory, UniqueDirectoriesAreNewEachTimeAndNamedByThePrefix) {
    const auto first = platform::create_unique_private_directory(scratch.path(), "same-");
    // The same prefix in the same parent, so only the generated rest of the name can keep the two
    // apart.
    const auto second = platform::create_unique_private_directory(scratch.path(), "same-");
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(first->parent_path(), scratch.path());
    EXPECT_TRUE(first->filename().string().starts_with("same-"));
    EXPECT_FALSE(platform::create_unique_private_directory(at("missing"), "x-"));
}

TEST(SystemTemporaryDirectory, IsAnExistingAbsoluteDirectory) {
    const fs::path temporary = platform::system_temporary_directory();
    EXPECT_TRUE(temporary.is_absolute()) << temporary;
    // A path that ends in a separator has no file name, so this rules out a trailing one.
    EXPECT_TRUE(temporary.has_filename()) << temporary;
    EXPECT_TRUE(fs::is_directory(temporary)) << temporary;
}

}  // namespace
