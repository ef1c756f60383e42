// TempDir on Windows: a new directory is the current user's alone, and it goes with
// everything in it, read-only entries too, however its owner lets go.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/private_directory.hpp"
#include "tempdir/temp_dir.hpp"
#include "windows_support/private_access.hpp"

namespace {

namespace fs = std::filesystem;

// Throws with the full error message, so a failed creation fails the test before the directory is
// used.
tempdir::TempDir made(platform::SystemResult<tempdir::TempDir> outcome) {
    if (!outcome) {
        throw std::runtime_error(outcome.error().message());
    }
    return std::move(outcome).value();
}

// A nested tree whose files and directories Windows will not delete as they are: a
// read-only file, and a read-only directory holding one.
void fill(const fs::path& root) {
    fs::create_directories(root / "inner" / "deeper");
    std::ofstream(root / "file") << "x";
    std::ofstream(root / "inner" / "deeper" / "file") << "x";
    std::ofstream(root / "inner" / "locked") << "x";
    // Leaving out every write permission makes the standard library set the read-only attribute,
    // and Windows refuses to delete a file that has it.
    fs::permissions(root / "inner" / "locked", fs::perms::owner_read);
    // The directory's attribute needs the Windows call. ASSERT_TRUE returns from the function it
    // stands in, so fill has to return void, and a failure here ends fill but not the test that
    // called it.
    ASSERT_TRUE(SetFileAttributesW((root / "inner" / "deeper").c_str(), FILE_ATTRIBUTE_READONLY));
}

TEST(TempDirWindows, IsMadeInTheSystemsTemporaryDirectoryWithThePrefix) {
    const tempdir::TempDir dir = made(tempdir::TempDir::create("tempdir-windows-"));
    EXPECT_TRUE(fs::is_directory(dir.path()));
    EXPECT_TRUE(dir.path().is_absolute());
    // Compares the directories themselves and not their spelling, since Windows can name one
    // directory in several ways, such as by a short name or in another case.
    EXPECT_TRUE(fs::equivalent(dir.path().parent_path(), platform::system_temporary_directory()));
    EXPECT_EQ(dir.path().filename().string().rfind("tempdir-windows-", 0), 0u)
        << dir.path().string();
}

TEST(TempDirWindows, IsTheCurrentUsersAlone) {
    const tempdir::TempDir dir = made(tempdir::TempDir::create("tempdir-windows-"));
    windows_support::expect_only_the_user_may_enter(dir.path());
}

TEST(TempDirWindows, NamesAreUnique) {
    // Stays alive while the second is made, so the two directories exist together and cannot share
    // a name.
    const tempdir::TempDir first = made(tempdir::TempDir::create("same-"));
    const tempdir::TempDir second = made(tempdir::TempDir::create("same-"));
    EXPECT_NE(first.path(), second.path());
}

TEST(TempDirWindows, ReleasingTheOwnerRemovesTheTreeWithItsContents) {
    fs::path path;
    {
        const tempdir::TempDir dir = made(tempdir::TempDir::create("tempdir-windows-"));
        // Copied out because the owner is gone by the time the path is checked.
        path = dir.path();
        fill(path);
    }
    EXPECT_FALSE(fs::exists(path)) << path.string();
}

TEST(TempDirWindows, RemoveReportsSuccessAndEmptiesTheOwner) {
    tempdir::TempDir dir = made(tempdir::TempDir::create("tempdir-windows-"));
    // A copy is needed here, as remove() leaves dir.path() empty.
    const fs::path path = dir.path();
    fill(path);
    const platform::SystemResult<void> removed = dir.remove();
    EXPECT_TRUE(removed) << removed.error().message();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(dir.path().empty());
}

TEST(TempDirWindows, AMissingBaseIsAnErrorNamingIt) {
    const tempdir::TempDir scratch = made(tempdir::TempDir::create("tempdir-windows-"));
    const fs::path base = scratch.path() / "missing";
    const auto outcome = tempdir::TempDir::create_in(base);
    ASSERT_FALSE(outcome);
    // The missing directory's own name has to appear in the message, so a reader can tell which
    // base was wrong.
    EXPECT_NE(outcome.error().message().find("missing"), std::string::npos)
        << outcome.error().message();
}

TEST(TempDirWindows, APrefixThatIsMoreThanANameIsRefused) {
    const tempdir::TempDir scratch = made(tempdir::TempDir::create("tempdir-windows-"));
    // These hold a backslash, a step to the parent, a drive and a forward slash. "C:out-" has no
    // separator at all, so looking for separators alone would let it through.
    for (const char* prefix : {"a\\b-", "..\\out-", "C:out-", "a/b-"}) {
        const auto outcome = tempdir::TempDir::create_in(scratch.path(), prefix);
        ASSERT_FALSE(outcome) << prefix;
        EXPECT_EQ(outcome.error().code, std::errc::invalid_argument) << prefix;
    }
    // A refused prefix must leave no directory behind in the base.
    EXPECT_TRUE(fs::is_empty(scratch.path()));
}

}  // namespace
