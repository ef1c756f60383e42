/*
 * Checks file replacement on Windows, where the read-only attribute and other programs' open
 * handles can stop a file from being moved over. The fixture puts an old file at the target; each
 * test replaces it, or tries to, and then looks at the contents, the attribute and the directory's
 * entries. Handles opened without shared deletion stand in for other programs, one let go during
 * the call and one held throughout. A failure is told apart by the step that the error names.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_replace.hpp"
#include "platform/handle_windows.hpp"
#include "platform_fixture.hpp"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as empty, which none of the expected contents is.
std::string replaced_content(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Keeps the order in which the system lists the entries, and the comparisons below are sensitive
// to it.
std::vector<std::string> entries_of(const fs::path& dir) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// INVALID_FILE_ATTRIBUTES has every bit set, the read-only one included, so without the first
// check a missing file would pass for a read-only one.
bool is_read_only(const fs::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

class WindowsFileReplace : public platform_test::Scratch {
protected:
    // Can be initialised from at() because the base class, with the scratch directory in it, is
    // constructed first.
    fs::path target = at("target");
    void SetUp() override { platform_test::write_file(target, "old and longer"); }
};

TEST_F(WindowsFileReplace, ReplacesTheContentsAndLeavesNoTemporary) {
    const platform::SystemResult<void> replaced = platform::replace_file(target, "new");
    ASSERT_TRUE(replaced) << replaced.error().message();
    EXPECT_EQ(replaced_content(target), "new");
    EXPECT_FALSE(is_read_only(target));
    EXPECT_EQ(entries_of(scratch.path()), std::vector<std::string>{"target"});
}

// Read-only is all of the permissions Windows gives a file by itself.
TEST_F(WindowsFileReplace, WithoutOwnerWriteTheFileIsReadOnlyAndCanBeReplacedAgain) {
    ASSERT_TRUE(platform::replace_file(target, "first", {fs::perms::owner_read}));
    EXPECT_TRUE(is_read_only(target));
    // The target is read-only by now, which on Windows blocks an ordinary move over it. Success
    // here means that replace_file copes with the attribute, and the default permissions then
    // leave the new file writable.
    const platform::SystemResult<void> again = platform::replace_file(target, "second");
    ASSERT_TRUE(again) << again.error().message();
    EXPECT_EQ(replaced_content(target), "second");
    EXPECT_FALSE(is_read_only(target));
    EXPECT_EQ(entries_of(scratch.path()), std::vector<std::string>{"target"});
}

// A reader that lets go of the file moments later, as a scanner or another program's
// read does, only delays the replacement.
TEST_F(WindowsFileReplace, WaitsOutAReaderThatDoesNotShareDeletion) {
    // FILE_SHARE_READ without FILE_SHARE_DELETE: while this handle is open, others may read the
    // file but not delete it or move another over it.
    platform::windows::UniqueHandle reader(CreateFileW(
        target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(reader);
    // The handle belongs to this thread until the join below; the test must not touch it in
    // between. The 200 ms give replace_file time to run into the open handle first.
    std::jthread letting_go([&reader] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        reader.reset();
    });
    const platform::SystemResult<void> replaced = platform::replace_file(target, "new");
    letting_go.join();
    ASSERT_TRUE(replaced) << replaced.error().code.message();
    EXPECT_EQ(replaced_content(target), "new");
    EXPECT_EQ(entries_of(scratch.path()), std::vector<std::string>{"target"});
}

// A reader that does not share deletion and holds on keeps the file from being
// replaced: the move fails, and the old file stays whole with no temporary beside it.
TEST_F(WindowsFileReplace, AFailedMoveKeepsTheOldFileAndLeavesNoTemporary) {
    {
        // The enclosing block closes the handle before the checks after it and before the scratch
        // directory is removed.
        const platform::windows::UniqueHandle reader(CreateFileW(
            target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(reader);
        // Asking for a read-only file makes the clean-up harder, as Windows normally refuses to
        // delete a file with that attribute; the temporary must be gone all the same.
        const platform::SystemResult<void> replaced =
            platform::replace_file(target, "new", {fs::perms::owner_read});
        ASSERT_FALSE(replaced);
        EXPECT_EQ(replaced.error().operation, platform::replace_step::rename);
        EXPECT_EQ(replaced.error().object, target);
    }
    EXPECT_EQ(replaced_content(target), "old and longer");
    EXPECT_EQ(entries_of(scratch.path()), std::vector<std::string>{"target"});
}

TEST_F(WindowsFileReplace, ADirectoryAtTheTargetIsKept) {
    fs::create_directory(at("dir"));
    platform_test::write_file(at("dir") / "inside", "kept");
    // Opening the parent directory and writing the new contents can succeed here; only the move
    // onto a directory is refused, hence the rename step in the error.
    const platform::SystemResult<void> replaced = platform::replace_file(at("dir"), "new");
    ASSERT_FALSE(replaced);
    EXPECT_EQ(replaced.error().operation, platform::replace_step::rename);
    EXPECT_EQ(replaced_content(at("dir") / "inside"), "kept");
    // Lists the target made by SetUp as well; a leftover temporary would be a third name.
    EXPECT_EQ(entries_of(scratch.path()), (std::vector<std::string>{"dir", "target"}));
}

TEST_F(WindowsFileReplace, AMissingDirectoryFailsAtOpeningIt) {
    // Only the last component may be missing: replace_file does not create the directory that is
    // to hold the target.
    const platform::SystemResult<void> replaced =
        platform::replace_file(at("missing") / "target", "new");
    ASSERT_FALSE(replaced);
    EXPECT_EQ(replaced.error().operation, platform::replace_step::open_directory);
    EXPECT_EQ(replaced.error().code, std::errc::no_such_file_or_directory);
}

TEST_F(WindowsFileReplace, ACopyTakesTheSourcesContentsAndReadOnlyAttribute) {
    platform_test::write_file(at("source"), "copied");
    // Without this the copy would be writable, and the check of the attribute below could not tell
    // copying it from ignoring it.
    ASSERT_TRUE(SetFileAttributesW(at("source").c_str(), FILE_ATTRIBUTE_READONLY));
    const platform::SystemResult<void> copied = platform::replace_with_copy(target, at("source"));
    ASSERT_TRUE(copied) << copied.error().message();
    EXPECT_EQ(replaced_content(target), "copied");
    EXPECT_TRUE(is_read_only(target));
    EXPECT_EQ(platform::replace_with_copy(target, scratch.path()).error().code,
              std::errc::is_a_directory);
    // The operation tells a source that could not be read from a target that could not be
    // replaced.
    EXPECT_EQ(platform::replace_with_copy(target, at("absent")).error().operation, "read");
    SetFileAttributesW(at("source").c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
