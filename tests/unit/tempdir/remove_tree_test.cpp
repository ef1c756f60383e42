#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "process/process.hpp"
#include "tempdir/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using tempdir::TempDir;

constexpr uid_t nobody = 65534;  // the user the probe becomes

TempDir make_dir() {
    auto outcome = TempDir::create("remove-tree-test-");
    if (auto* error = std::get_if<std::error_code>(&outcome)) {
        throw std::system_error(*error, "create");
    }
    return std::get<TempDir>(std::move(outcome));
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

    TempDir outside_ = make_dir();
    TempDir inside_ = make_dir();
};

TEST_F(RemoveTree, LinksOutOfTheTreeAreRemovedNotFollowed) {
    fs::create_directory(inside_.path() / "nested");
    fs::create_directory_symlink(outside_.path(), inside_.path() / "to_dir");
    fs::create_directory_symlink(outside_.path() / "sub", inside_.path() / "nested" / "to_sub");
    fs::create_symlink(outside_.path() / "keep", inside_.path() / "to_file");
    fs::create_symlink(outside_.path() / "absent", inside_.path() / "dangling");
    const fs::path path = inside_.path();
    EXPECT_FALSE(inside_.remove());
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    expect_outside_intact();
}

TEST_F(RemoveTree, ALinkAsTheRootIsRemovedAsALink) {
    const fs::path link = inside_.path() / "link";
    fs::create_directory_symlink(outside_.path(), link);
    EXPECT_FALSE(tempdir::remove_tree(link));
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    expect_outside_intact();
}

TEST_F(RemoveTree, MissingRootIsNoError) {
    EXPECT_FALSE(tempdir::remove_tree(inside_.path() / "absent"));
}

TEST_F(RemoveTree, TrailingSeparatorNamesTheSameDirectory) {
    const fs::path dir = inside_.path() / "dir";
    fs::create_directory(dir);
    EXPECT_FALSE(tempdir::remove_tree(dir.string() + "/"));
    EXPECT_FALSE(fs::exists(dir));
}

class RemoveTreeReadOnly : public testing::TestWithParam<const char*> {};

// Run in a child without root's privileges, which would otherwise ignore the modes.
// It works inside a directory of this process, which clears up whatever it leaves.
TEST_P(RemoveTreeReadOnly, IsRemovedWhole) {
    TempDir base = make_dir();
    if (geteuid() == 0) {
        ASSERT_EQ(chown(base.path().c_str(), nobody, nobody), 0);
    }
    process::Command command{
        TEMPDIR_TEST_PROBE, {"remove-read-only", GetParam()}, {}, std::chrono::seconds(60)};
    command.set_env("TMPDIR", base.path().string());
    auto outcome = process::run(command);
    ASSERT_TRUE(std::holds_alternative<process::RunResult>(outcome));
    const auto& result = std::get<process::RunResult>(outcome);
    if (result.exit_code == 77) {
        GTEST_SKIP() << result.standard_error;
    }
    EXPECT_EQ(result.exit_code, 0) << result.standard_error;
}

INSTANTIATE_TEST_SUITE_P(Modes, RemoveTreeReadOnly, testing::Values("0500", "0000", "0300", "0100"),
                         [](const auto& info) { return std::string("mode_") + info.param; });

}  // namespace
