/*
 * Checks when handoff::paths_equal and handoff::is_same_file treat two paths as one. The table
 * cases use paths that don't exist and expect both functions to agree on a comparison of path
 * components. The fixture tests build a real directory tree and expect is_same_file to see through
 * relative forms, .. and symbolic links, to tell equal contents in different places apart, and to
 * answer false when one side can't be resolved.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>

#include "handoff/handoff.hpp"

namespace {

namespace fs = std::filesystem;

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

class SameFileOnDisk : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so it needs a writable string, and
        // pattern holds the real directory name afterwards.
        std::string pattern = (fs::temp_directory_path() / "handoff-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "one");
        fs::create_directories(root_ / "two");
        // Both files get the same name and bytes, leaving location as the thing that tells them
        // apart.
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

TEST_F(SameFileOnDisk, RelativeAndAbsoluteFormsOfOneFile) {
    const fs::path absolute = root_ / "one" / "rook.exe";
    const fs::path relative = fs::relative(absolute, fs::current_path());
    ASSERT_TRUE(relative.is_relative());
    EXPECT_TRUE(handoff::is_same_file(absolute, relative));
    EXPECT_TRUE(handoff::is_same_file(relative, absolute));
}

TEST_F(SameFileOnDisk, DotDotAndSymlinkResolveToTheSameFile) {
    const fs::path file = root_ / "one" / "rook.exe";
    fs::create_symlink(file, root_ / "link.exe");
    EXPECT_TRUE(handoff::is_same_file(root_ / "two" / ".." / "one" / "rook.exe", file));
    EXPECT_TRUE(handoff::is_same_file(root_ / "link.exe", file));
    EXPECT_TRUE(handoff::is_same_file(root_ / "one", root_ / "two" / ".." / "one" / "."));
}

TEST_F(SameFileOnDisk, ExistingAgainstMissingIsFalseEitherWay) {
    const fs::path file = root_ / "one" / "rook.exe";
    EXPECT_FALSE(handoff::is_same_file(file, root_ / "missing.exe"));
    EXPECT_FALSE(handoff::is_same_file(root_ / "missing.exe", file));
    // rook.exe is a regular file, so the system can't step through it to reach .., even though
    // shortening the text alone would give the directory one.
    EXPECT_FALSE(handoff::is_same_file(root_ / "one" / "rook.exe" / "..", root_ / "one"));
}

}  // namespace
