#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "handoff/handoff.hpp"

namespace {

namespace fs = std::filesystem;

// Windows takes both separators and removes each ".." with the component before it
// while it parses a path, before it looks at any file; POSIX systems split at '/' only
// and resolve component by component, so a ".." after a file does not exist.
constexpr bool kWindowsPaths = fs::path::preferred_separator == '\\';

struct PathPair {
    const char* name;
    const char* a;
    const char* b;
    bool same;
};

class LexicalEquality : public testing::TestWithParam<PathPair> {};

// None of these paths exists, so every true answer comes from the lexical step.
TEST_P(LexicalEquality, ComparesComponents) {
    EXPECT_EQ(handoff::paths_equal(GetParam().a, GetParam().b), GetParam().same);
    EXPECT_EQ(handoff::is_same_file(GetParam().a, GetParam().b), GetParam().same);
}

// Repeated separators, a trailing one and an inner . make no difference, but .. stays a component:
// /nonexistent/a/../b is not /nonexistent/b, though it equals /nonexistent/a//../b/. A leading .
// in a relative path counts too.
INSTANTIATE_TEST_SUITE_P(
    Paths, LexicalEquality,
    testing::Values(PathPair{"identical", "/nonexistent/a/rook.exe", "/nonexistent/a/rook.exe", true},
                    PathPair{"doubled_separator", "/nonexistent/dir/rook.exe", "/nonexistent/dir//rook.exe", true},
                    PathPair{"trailing_separator", "/nonexistent/dir", "/nonexistent/dir/", true},
                    PathPair{"inner_dot", "/nonexistent/dir/rook.exe", "/nonexistent/dir/./rook.exe", true},
                    PathPair{"dot_after_root", "/nonexistent/x", "/./nonexistent/x", true},
                    PathPair{"leading_dot_kept", "./nonexistent-x", "nonexistent-x", false},
                    PathPair{"dotdot_not_resolved", "/nonexistent/a/../b", "/nonexistent/b", false},
                    PathPair{"dotdot_compared_as_is", "/nonexistent/a/../b", "/nonexistent/a//../b/", true},
                    PathPair{"different_files", "/nonexistent/a/rook.exe", "/nonexistent/b/rook.exe", false},
                    PathPair{"relative_vs_absolute", "nonexistent/rook.exe", "/nonexistent/rook.exe", false},
                    PathPair{"case_sensitive", "/nonexistent/Rook.exe", "/nonexistent/rook.exe", false}),
    [](const auto& info) { return info.param.name; });

struct SeparatorPair {
    const char* name;
    const char* a;
    const char* b;
    bool same_on_windows;
    bool same_on_posix;
};

class SeparatorEquality : public testing::TestWithParam<SeparatorPair> {};

// A backslash separates components on Windows only; elsewhere it is part of a name.
TEST_P(SeparatorEquality, BackslashSeparatesOnlyOnWindows) {
    const bool same = kWindowsPaths ? GetParam().same_on_windows : GetParam().same_on_posix;
    EXPECT_EQ(handoff::paths_equal(GetParam().a, GetParam().b), same);
    EXPECT_EQ(handoff::is_same_file(GetParam().a, GetParam().b), same);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SeparatorEquality,
    testing::Values(
        SeparatorPair{"backslashes", R"(C:\nonexistent\a\rook.exe)", "C:/nonexistent/a/rook.exe", true, false},
        SeparatorPair{"mixed", R"(C:\nonexistent/a\rook.exe)", R"(C:/nonexistent\a/rook.exe)", true, false},
        SeparatorPair{"doubled_backslash", R"(\nonexistent\\a)", R"(\nonexistent\a)", true, false},
        SeparatorPair{"trailing_backslash", R"(C:\nonexistent\dir\)", R"(C:\nonexistent\dir)", true, false},
        SeparatorPair{"inner_dot_between_backslashes", R"(C:\nonexistent\.\x)", R"(C:\nonexistent\x)", true,
                      false},
        SeparatorPair{"dotdot_between_backslashes_kept", R"(C:\nonexistent\a\..\b)", R"(C:\nonexistent\b)",
                      false, false},
        SeparatorPair{"slashes_alone_agree", "/nonexistent//a/./rook.exe", "/nonexistent/a/rook.exe", true, true}),
    [](const auto& info) { return info.param.name; });

class SameFileOnDisk : public testing::Test {
protected:
    void SetUp() override {
        // create_directory makes a directory only where none was: a name already taken
        // is passed over, never shared.
        std::random_device random;
        for (int attempt = 0; attempt < 16 && root_.empty(); ++attempt) {
            const fs::path candidate = fs::temp_directory_path() / ("handoff-test-" + std::to_string(random()));
            if (fs::create_directory(candidate)) {
                root_ = candidate;
            }
        }
        ASSERT_FALSE(root_.empty());
        fs::create_directories(root_ / "one");
        fs::create_directories(root_ / "two");
        write(root_ / "one" / "rook.exe");
        write(root_ / "two" / "rook.exe");
    }
    void TearDown() override { fs::remove_all(root_); }

    static void write(const fs::path& file) { std::ofstream(file) << "same bytes"; }

    fs::path root_;
};

TEST_F(SameFileOnDisk, IdentityIsByLocationNotContent) {
    EXPECT_FALSE(handoff::is_same_file(root_ / "one" / "rook.exe", root_ / "two" / "rook.exe"));
}

// Restores the working directory it found, whatever the test did.
class CurrentDirectoryGuard {
public:
    CurrentDirectoryGuard() : saved_(fs::current_path()) {}
    ~CurrentDirectoryGuard() {
        std::error_code ignored;
        fs::current_path(saved_, ignored);
    }
    CurrentDirectoryGuard(const CurrentDirectoryGuard&) = delete;
    CurrentDirectoryGuard& operator=(const CurrentDirectoryGuard&) = delete;

private:
    fs::path saved_;
};

// The working directory is moved into the tree: on Windows the temporary directory
// and the one a test starts in may lie on different drives, between which no relative
// path exists.
TEST_F(SameFileOnDisk, RelativeAndAbsoluteFormsOfOneFile) {
    const CurrentDirectoryGuard guard;
    fs::current_path(root_ / "two");
    const fs::path absolute = root_ / "one" / "rook.exe";
    const fs::path relative = fs::path("..") / "one" / "rook.exe";
    EXPECT_TRUE(handoff::is_same_file(absolute, relative));
    EXPECT_TRUE(handoff::is_same_file(relative, absolute));
    EXPECT_FALSE(handoff::is_same_file(relative, root_ / "two" / "rook.exe"));
}

TEST_F(SameFileOnDisk, DotDotResolvesToTheSameFile) {
    const fs::path file = root_ / "one" / "rook.exe";
    EXPECT_TRUE(handoff::is_same_file(root_ / "two" / ".." / "one" / "rook.exe", file));
    EXPECT_TRUE(handoff::is_same_file(root_ / "one", root_ / "two" / ".." / "one" / "."));
}

TEST_F(SameFileOnDisk, SymlinkResolvesToItsTarget) {
    const fs::path file = root_ / "one" / "rook.exe";
    std::error_code error;
    fs::create_symlink(file, root_ / "link.exe", error);
    if (error == std::errc::function_not_supported) {
        GTEST_SKIP() << "this standard library cannot create a symbolic link here (MinGW's on Windows): "
                     << error.message();
    }
    ASSERT_FALSE(error) << error.message();
    EXPECT_TRUE(handoff::is_same_file(root_ / "link.exe", file));
    EXPECT_FALSE(handoff::is_same_file(root_ / "link.exe", root_ / "two" / "rook.exe"));
}

TEST_F(SameFileOnDisk, ExistingAgainstMissingIsFalseEitherWay) {
    const fs::path file = root_ / "one" / "rook.exe";
    EXPECT_FALSE(handoff::is_same_file(file, root_ / "missing.exe"));
    EXPECT_FALSE(handoff::is_same_file(root_ / "missing.exe", file));
}

// Windows drops "rook.exe\.." before it opens anything, leaving the directory "one";
// POSIX looks for ".." inside the file and finds nothing.
TEST_F(SameFileOnDisk, DotDotAfterAFileFollowsTheSystemsRule) {
    EXPECT_EQ(handoff::is_same_file(root_ / "one" / "rook.exe" / "..", root_ / "one"), kWindowsPaths);
}

// Windows resolves what a backslash splits, and a differently spelt form of one file
// needs the file system (".." is kept by the lexical step) to be found the same.
TEST_F(SameFileOnDisk, BackslashJoinedFormResolvesOnlyOnWindows) {
    const fs::path backslashed = root_.native() + fs::path(R"(\two\..\one\rook.exe)").native();
    EXPECT_EQ(handoff::is_same_file(backslashed, root_ / "one" / "rook.exe"), kWindowsPaths);
    EXPECT_FALSE(handoff::is_same_file(backslashed, root_ / "two" / "rook.exe"));
}

}  // namespace
