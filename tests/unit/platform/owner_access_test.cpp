/*
 * Checks that a directory whose mode shuts out even its owner can be opened by name, gaining owner
 * access on the way, and that no other kind of entry has its mode changed by the attempt. The
 * tests build a locked entry in a scratch directory, open it relative to its parent and compare
 * modes before and after. A link is the delicate case, as following it would unlock a directory
 * elsewhere.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/owner_access_posix.hpp"
#include "platform_fixture.hpp"
#include "posix/posix.hpp"

namespace {

namespace fs = std::filesystem;

// Looks at the entry itself, not at what a link points to. A failed lstat gives 07777, which a
// locked entry's mode of 0 cannot be confused with.
mode_t mode_of(const fs::path& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 07777;
}

// A directory holding one file, locked to everyone, its owner included.
fs::path locked_directory(const fs::path& path) {
    // The file has to be written before the mode is taken away, since afterwards an ordinary owner
    // could not create it.
    fs::create_directory(path);
    platform_test::write_file(path / "inside", "x");
    chmod(path.c_str(), 0);
    return path;
}

class OwnerAccess : public platform_test::Scratch {
protected:
    // The parent descriptor is closed on return; the opened directory's own descriptor does not
    // depend on it.
    platform::SystemResult<posix::UniqueFd> open_entry(const std::string& name) {
        posix::UniqueFd parent(open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        return platform::open_directory_with_owner_access(parent.get(), name);
    }
};

TEST_F(OwnerAccess, OpensALockedDirectoryForListing) {
    locked_directory(at("locked"));
    auto opened = open_entry("locked");
    ASSERT_TRUE(opened) << opened.error().message();
    EXPECT_EQ(mode_of(at("locked")) & S_IRWXU, S_IRWXU);
    struct stat inside {};
    // Reaching an entry through the descriptor needs search permission on the directory, so this
    // shows that the new mode is in effect.
    EXPECT_EQ(fstatat(opened->get(), "inside", &inside, AT_SYMLINK_NOFOLLOW), 0);
    EXPECT_TRUE(fcntl(opened->get(), F_GETFD) & FD_CLOEXEC);
}

struct RefusedCase {
    const char* name;
    // Makes the entry "entry" in the directory given; what must keep its mode.
    std::function<fs::path(const fs::path&)> make;
    int error_number;
};

class OwnerAccessRefuses : public OwnerAccess,
                           public testing::WithParamInterface<RefusedCase> {};

TEST_P(OwnerAccessRefuses, LeavesTheModeOfWhatTheNameReaches) {
    // For a link this is the directory it points to, not the entry that gets opened.
    const fs::path untouched = GetParam().make(scratch.path());
    // For the missing entry this is 07777 both before and after, so the comparison also shows that
    // nothing was created under the name.
    const mode_t before = mode_of(untouched);
    auto opened = open_entry("entry");
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().code.value(), GetParam().error_number);
    EXPECT_EQ(mode_of(untouched), before);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, OwnerAccessRefuses,
    testing::Values(
        RefusedCase{"LinkToALockedDirectory",
                    [](const fs::path& dir) {
                        // Mode 0 on the target makes a followed link visible: had owner access
                        // been added through it, the mode would no longer be 0.
                        const fs::path target = locked_directory(dir / "target");
                        fs::create_directory_symlink(target, dir / "entry");
                        return target;
                    },
                    ENOTDIR},
        RefusedCase{"LockedFile",
                    [](const fs::path& dir) {
                        // Locked like the directories, so that only its type can be the reason for
                        // ENOTDIR.
                        platform_test::write_file(dir / "entry", "x");
                        chmod((dir / "entry").c_str(), 0);
                        return dir / "entry";
                    },
                    ENOTDIR},
        RefusedCase{"Missing", [](const fs::path& dir) { return dir / "entry"; }, ENOENT}),
    [](const auto& info) { return std::string(info.param.name); });

// The portable back end changes a mode by name and relies on the C library to
// refuse, not follow, a symbolic link there.
TEST_F(OwnerAccess, ModeChangeByNameRefusesALink) {
    const fs::path target = locked_directory(at("target"));
    fs::create_directory_symlink(target, at("link"));
    posix::UniqueFd parent(open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The return value alone is not enough: the target's mode is checked too, in case the call
    // fails only after changing it.
    EXPECT_NE(fchmodat(parent.get(), "link", S_IRWXU, AT_SYMLINK_NOFOLLOW), 0);
    EXPECT_EQ(mode_of(target), 0);
}

}  // namespace
