/*
 * Checks that replacing a file swaps in the new contents as a whole or leaves the old entry as it
 * was, with no temporary left behind in either case. Each test sets up its target in a scratch
 * directory, calls replace_file and then inspects the directory itself, since the returned result
 * alone would not reveal a leftover file or a link written through.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/file_replace.hpp"
#include "platform_fixture.hpp"

namespace {

namespace fs = std::filesystem;

// Gives an empty string for a file that cannot be opened, so comparing with non-empty text also
// proves that the file is there.
std::string content_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The order is whatever the directory iterator gives; the tests here expect a single name, so it
// does not matter.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

class FileReplace : public platform_test::Scratch {};

TEST_F(FileReplace, GivesTheNewFileItsPermissionsAndLeavesNoTemporary) {
    // Longer than "new", so that a write in place without truncation would show as a leftover
    // tail.
    platform_test::write_file(at("target"), "old and longer");
    // Differs from the 0640 asked for below, so keeping the old file's mode would fail the test.
    fs::permissions(at("target"), fs::perms(0644));
    const platform::SystemResult<void> replaced =
        platform::replace_file(at("target"), "new", {fs::perms(0640)});
    ASSERT_TRUE(replaced) << replaced.error().message();
    EXPECT_EQ(content_of(at("target")), "new");
    EXPECT_EQ(fs::status(at("target")).permissions(), fs::perms(0640));
    EXPECT_EQ(names_in(scratch.path()), std::vector<std::string>{"target"});
}

TEST_F(FileReplace, ALinkAtTheTargetIsReplacedNotWrittenThrough) {
    platform_test::write_file(at("elsewhere"), "kept");
    fs::create_symlink(at("elsewhere"), at("target"));
    ASSERT_TRUE(platform::replace_file(at("target"), "new"));
    EXPECT_FALSE(fs::is_symlink(at("target")));
    EXPECT_EQ(content_of(at("target")), "new");
    EXPECT_EQ(content_of(at("elsewhere")), "kept");
}

TEST_F(FileReplace, ALinkedDirectoryIsFollowedOnlyWhenAllowed) {
    fs::create_directory(at("real"));
    fs::create_directory_symlink(at("real"), at("link"));
    const platform::SystemResult<void> refused = platform::replace_file(
        at("link") / "target", "new", {fs::perms(0600), platform::DirectoryLink::refuse});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().operation, platform::replace_step::open_directory);
    // Refusal has to come before anything is created: not even a temporary may have reached the
    // real directory.
    EXPECT_TRUE(fs::is_empty(at("real")));
    // Without options the linked directory is followed.
    ASSERT_TRUE(platform::replace_file(at("link") / "target", "new"));
    EXPECT_EQ(content_of(at("real") / "target"), "new");
}

TEST_F(FileReplace, AFailedRenameKeepsWhatStandsThereAndLeavesNoTemporary) {
    // A file cannot be renamed over a directory, which makes the last step fail after the new
    // contents have been prepared.
    fs::create_directory(at("target"));
    platform_test::write_file(at("target") / "inside", "kept");
    const platform::SystemResult<void> replaced = platform::replace_file(at("target"), "new");
    ASSERT_FALSE(replaced);
    EXPECT_EQ(replaced.error().operation, platform::replace_step::rename);
    EXPECT_EQ(replaced.error().object, at("target"));
    EXPECT_EQ(content_of(at("target") / "inside"), "kept");
    EXPECT_EQ(names_in(scratch.path()), std::vector<std::string>{"target"});
}

}  // namespace
