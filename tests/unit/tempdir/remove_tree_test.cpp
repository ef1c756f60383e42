/*
 * Checks that removing a tree takes everything in it and nothing beyond it, both through
 * TempDir::remove and through tempdir::remove_tree on a path. The RemoveTree fixture keeps two
 * separate directories: trees are built and removed in one, while the other holds files that links
 * point to and that must survive. Removal under restrictive modes runs in the probe program
 * instead, with its exit status telling the outcome.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include <fstream>

#include "process/process.hpp"
#include "tempdir/temp_dir.hpp"
#include "test_base.hpp"

namespace {

namespace fs = std::filesystem;
using tempdir::TempDir;

constexpr uid_t nobody = 65534;  // the user the probe becomes

TempDir make_dir() {
    return tempdir_test::make_test_base();
}

class RemoveTree : public testing::Test {
protected:
    void SetUp() override {
        std::ofstream(outside_.path() / "keep") << "kept";
        fs::create_directory(outside_.path() / "sub");
        std::ofstream(outside_.path() / "sub" / "keep") << "kept";
    }

    void expect_outside_intact() const {
        EXPECT_TRUE(fs::exists(outside_.path() / "keep"));
        EXPECT_TRUE(fs::exists(outside_.path() / "sub" / "keep"));
    }

    // These are siblings under /tmp, so a removal in one can reach the other only by following a
    // link.
    TempDir outside_ = make_dir();
    TempDir inside_ = make_dir();
};

// Covers a directory link at the top, one deeper down, a file link and a link whose target is
// absent.
TEST_F(RemoveTree, LinksOutOfTheTreeAreRemovedNotFollowed) {
    fs::create_directory(inside_.path() / "nested");
    fs::create_directory_symlink(outside_.path(), inside_.path() / "to_dir");
    fs::create_directory_symlink(outside_.path() / "sub", inside_.path() / "nested" / "to_sub");
    fs::create_symlink(outside_.path() / "keep", inside_.path() / "to_file");
    fs::create_symlink(outside_.path() / "absent", inside_.path() / "dangling");
    const fs::path path = inside_.path();
    EXPECT_TRUE(inside_.remove());
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    expect_outside_intact();
}

TEST_F(RemoveTree, ALinkAsTheRootIsRemovedAsALink) {
    const fs::path link = inside_.path() / "link";
    fs::create_directory_symlink(outside_.path(), link);
    EXPECT_TRUE(tempdir::remove_tree(link));
    // The link itself is checked: had the target gone and the link stayed, a plain exists would
    // follow it and report nothing there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    expect_outside_intact();
}

TEST_F(RemoveTree, MissingRootIsNoError) {
    EXPECT_TRUE(tempdir::remove_tree(inside_.path() / "absent"));
}

TEST_F(RemoveTree, ARootThatNamesNoEntryIsRefusedByName) {
    // The first root has no file name, and the second ends in a name that leads up to /tmp, so
    // anything but a refusal would reach far outside the test.
    for (const fs::path& root : {fs::path("/"), inside_.path() / ".."}) {
        const platform::SystemResult<void> removed = tempdir::remove_tree(root);
        ASSERT_FALSE(removed) << root;
        EXPECT_EQ(removed.error().code, std::errc::invalid_argument);
        EXPECT_EQ(removed.error().object, root);
    }
    EXPECT_TRUE(fs::exists(inside_.path()));
}

// With the separator, fs::path sees an empty file name, as it does for "/", yet this root must be
// removed and not refused.
TEST_F(RemoveTree, TrailingSeparatorNamesTheSameDirectory) {
    const fs::path dir = inside_.path() / "dir";
    fs::create_directory(dir);
    EXPECT_TRUE(tempdir::remove_tree(dir.string() + "/"));
    EXPECT_FALSE(fs::exists(dir));
}

// A chain of directories deeper than its descriptor limit allows open at once and
// than a path may be long. Depth costs the remover no descriptors, so this depth
// stands for any (a deeper one only takes longer to build and remove).
TEST_F(RemoveTree, RemovesATreeOfAnyDepthWithFewDescriptors) {
    // Each level adds the two characters "/d", so 3,000 levels make a path of over 6,000 bytes,
    // beyond the 4,096 that Linux accepts in one call.
    constexpr int depth = 3'000;
    const fs::path root = inside_.path() / "deep";
    fs::create_directory(root);
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (int level = 0; level < depth && fd >= 0; ++level) {
        // Each step works relative to the parent's descriptor, because the full path grows too
        // long to use. The parent is closed once its child is open, so at most two levels are open
        // at a time. A failure leaves -1, which ends the loop and trips the assertion after it.
        int next = mkdirat(fd, "d", 0700) == 0 ? openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                               : -1;
        close(fd);
        fd = next;
    }
    ASSERT_GE(fd, 0) << "could not build the tree";
    close(fd);

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit tight = saved;
    // Only the soft limit is lowered, so it can be raised again without privileges.
    tight.rlim_cur = 32;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    const platform::SystemResult<void> removed = tempdir::remove_tree(root);
    // Restored before the result is checked, so the rest of the process does not go on with 32
    // descriptors.
    setrlimit(RLIMIT_NOFILE, &saved);

    EXPECT_TRUE(removed) << removed.error().message();
    EXPECT_FALSE(fs::exists(fs::symlink_status(root)));
}

// While the remover runs, a locked directory is swapped again and again for a hard
// link to a file outside the tree; the file's mode must never change.
TEST_F(RemoveTree, ALockedDirectorySwappedForAHardLinkLeavesItsTargetAlone) {
    const fs::path target = outside_.path() / "keep";
    fs::permissions(target, fs::perms(0640));
    for (int round = 0; round < 100; ++round) {
        const fs::path root = inside_.path() / ("round" + std::to_string(round));
        fs::create_directories(root / "locked" / "inner");
        // Without root's privileges, a directory with no permissions has to be given new ones
        // before it can be emptied. That change of mode is what the swap tries to divert to the
        // target.
        fs::permissions(root / "locked", fs::perms::none);
        std::atomic<bool> done{false};
        std::thread swapper([&] {
            const fs::path locked = root / "locked";
            const fs::path aside = root / "aside";
            while (!done.load()) {
                // Once the remover has taken the directory, this rename fails and the loop just
                // tries again. The calls inside may fail too, since the remover works on the same
                // names, so their results are dropped.
                if (rename(locked.c_str(), aside.c_str()) == 0) {
                    (void)link(target.c_str(), locked.c_str());
                    (void)unlink(locked.c_str());
                    (void)rename(aside.c_str(), locked.c_str());
                }
            }
        });
        (void)tempdir::remove_tree(root);
        done = true;
        // The thread uses root and done by reference, so it must end before they go out of scope.
        // The removal after it then runs without a rival and clears what the race left behind.
        swapper.join();
        (void)tempdir::remove_tree(root);
        ASSERT_EQ(fs::status(target).permissions(), fs::perms(0640)) << "round " << round;
    }
    expect_outside_intact();
}

class RemoveTreeReadOnly : public testing::TestWithParam<const char*> {};

// Run in a child without root's privileges, which would otherwise ignore the modes.
// It works inside a directory of this process, which clears up whatever it leaves.
TEST_P(RemoveTreeReadOnly, IsRemovedWhole) {
    TempDir base = make_dir();
    // A base made by root belongs to root, and the probe could create nothing in it after changing
    // user. Otherwise the probe keeps this process's user and needs no change of owner.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(base.path().c_str(), nobody, nobody), 0);
    }
    process::Command command{
        TEMPDIR_TEST_PROBE, {"remove-read-only", GetParam()}, {}, std::chrono::seconds(60), {}, {}};
    command.set_env("TMPDIR", base.path().string());
    auto outcome = process::run(command);
    ASSERT_TRUE(outcome);
    const process::RunResult& result = outcome.value();
    // This is the probe's own status for being unable to drop privileges; the two numbers must
    // stay equal.
    if (result.exit_code == 77) {
        GTEST_SKIP() << result.standard_error;
    }
    EXPECT_EQ(result.exit_code, 0) << result.standard_error;
}

// 0500 forbids removing entries, 0300 forbids listing them, 0100 allows only passing through and
// 0000 nothing. They stay strings because the probe parses them as octal and the test names
// include them, as in mode_0500.
INSTANTIATE_TEST_SUITE_P(Modes, RemoveTreeReadOnly, testing::Values("0500", "0000", "0300", "0100"),
                         [](const auto& info) { return std::string("mode_") + info.param; });

}  // namespace
