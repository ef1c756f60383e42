/*
 * Checks the life of a TempDir: how it is created, who owns the tree after a move or a release,
 * and when the tree is removed. Most tests work inside a base from make_test_base, which also
 * clears up any tree that a test deliberately leaves behind. Paths are copied out before an owner
 * ends, because the checks on disk come afterwards. How TMPDIR is used is observed in the probe
 * program, through its output and exit status.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <set>
#include <stdexcept>

#include "process/process.hpp"
#include "tempdir/temp_dir.hpp"
#include "test_base.hpp"

namespace {

namespace fs = std::filesystem;
using tempdir::TempDir;
using tempdir_test::make_test_base;

// Throws on a failed creation, which fails the calling test before it can use a directory that is
// not there.
TempDir created(platform::SystemResult<TempDir> outcome) {
    if (!outcome) {
        throw std::system_error(outcome.error().code, "create");
    }
    return std::move(outcome).value();
}

mode_t mode_of(const fs::path& path) {
    struct stat info {};
    // The file type bits are masked off, so a directory's 040700 gives 0700. If stat fails, the
    // zeroed struct gives mode 0, which does not match the expected 0700.
    stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

void fill(const fs::path& dir) {
    fs::create_directories(dir / "a" / "b");
    std::ofstream(dir / "a" / "b" / "file") << "content";
    std::ofstream(dir / "top") << "content";
}

TEST(TempDir, NewDirectoryIsPrivateAndCarriesThePrefix) {
    TempDir base = make_test_base();
    TempDir dir = created(TempDir::create_in(base.path(), "tempdir-test-"));
    EXPECT_TRUE(fs::is_directory(dir.path()));
    EXPECT_TRUE(dir.path().is_absolute());
    // Searching backwards from position 0 can match only at the start, so 0 means the name begins
    // with the prefix.
    EXPECT_EQ(dir.path().filename().string().rfind("tempdir-test-", 0), 0u);
    EXPECT_EQ(mode_of(dir.path()), 0700u);
}

// The hook sees the tree while it is still there, and only a release consults it.
TEST(TempDir, AReleaseHookThatTakesTheTreeOverKeepsIt) {
    TempDir base = make_test_base();
    fs::path seen;
    fs::path path;
    {
        TempDir dir = created(TempDir::create_in(base.path(), "hooked-"));
        path = dir.path();
        fill(path);
        dir.on_release([&seen](const fs::path& tree) {
            seen = tree;
            return fs::exists(tree / "top");
        });
        // The hook has to travel with the ownership. At the end of the block moved is destroyed
        // first and consults it; dir then owns nothing. The hook finds "top" and returns true, so
        // the tree stays until base removes it.
        TempDir moved = std::move(dir);
    }
    EXPECT_EQ(seen, path);
    EXPECT_TRUE(fs::exists(path / "a" / "b" / "file"));
}

TEST(TempDir, AReleaseHookThatDeclinesOrThrowsLeavesTheRemovalToTheOwner) {
    TempDir base = make_test_base();
    fs::path declined;
    fs::path threw;
    int calls = 0;
    {
        TempDir first = created(TempDir::create_in(base.path(), "declined-"));
        declined = first.path();
        // Counts the call, then returns false to leave the removal to the owner.
        first.on_release([&calls](const fs::path&) { return ++calls, false; });
        TempDir second = created(TempDir::create_in(base.path(), "threw-"));
        threw = second.path();
        // This runs while the owner is being destroyed. Destructors are noexcept by default, so an
        // exception that got out of there would end the whole program.
        second.on_release([](const fs::path&) -> bool { throw std::runtime_error("hook"); });
        TempDir removed_now = created(TempDir::create_in(base.path(), "removed-"));
        removed_now.on_release([&calls](const fs::path&) { return ++calls, true; });
        EXPECT_TRUE(removed_now.remove());
    }
    // Only the hook of first adds to the count. The throwing hook does not touch it, and the
    // explicit remove() must not consult the hook of removed_now, or the count would be 2.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(fs::exists(declined));
    EXPECT_FALSE(fs::exists(threw));
}

TEST(TempDir, AReleasedTreeIsTheCallersToRemove) {
    TempDir base = make_test_base();
    fs::path path;
    {
        TempDir dir = created(TempDir::create_in(base.path(), "released-"));
        // After this the destructor of dir has nothing to remove. The tree lies inside base and
        // goes when base does.
        path = dir.release();
        EXPECT_TRUE(dir.path().empty());
    }
    EXPECT_TRUE(fs::is_directory(path));
}

TEST(TempDir, NamesAreUnique) {
    TempDir base = make_test_base();
    // Holding the owners keeps all sixteen directories in existence together; if each were removed
    // at once, a repeated name would prove nothing.
    std::vector<TempDir> dirs;
    std::set<fs::path> paths;
    for (int i = 0; i < 16; ++i) {
        dirs.push_back(created(TempDir::create_in(base.path(), "same-")));
        paths.insert(dirs.back().path());
    }
    EXPECT_EQ(paths.size(), dirs.size());
}

TEST(TempDir, ReleaseRemovesTheTreeWithItsContents) {
    fs::path path;
    {
        TempDir dir = make_test_base();
        path = dir.path();
        fill(path);
    }
    EXPECT_FALSE(fs::exists(path));
}

TEST(TempDir, UnwindingAnExceptionRemovesTheTree) {
    fs::path path;
    try {
        TempDir dir = make_test_base();
        path = dir.path();
        fill(path);
        throw std::runtime_error("failed check");
    } catch (const std::runtime_error&) {
    }
    // A failed make_test_base throws std::system_error, which is also a std::runtime_error and
    // would be caught above. A path that has been set shows that the directory was really made.
    EXPECT_FALSE(path.empty());
    EXPECT_FALSE(fs::exists(path));
}

TEST(TempDir, ExplicitRemoveEmptiesTheOwner) {
    TempDir dir = make_test_base();
    fs::path path = dir.path();
    fill(path);
    EXPECT_TRUE(dir.remove());
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(dir.path().empty());
    // An owner that holds nothing reports success, so removing twice is no error.
    EXPECT_TRUE(dir.remove());
}

TEST(TempDir, MovingTransfersOwnership) {
    TempDir first = make_test_base();
    const fs::path path = first.path();
    {
        TempDir second(std::move(first));
        EXPECT_TRUE(first.path().empty());
        EXPECT_EQ(second.path(), path);
        // Ownership goes from first to second and back, so second is empty when the block ends and
        // its destructor must leave the directory alone.
        first = std::move(second);
    }
    EXPECT_TRUE(fs::is_directory(path)) << "a moved-from owner removed the directory";

    TempDir other = make_test_base();
    const fs::path replaced = other.path();
    // The tree that other held must be removed by the assignment itself, since the next line looks
    // for it while other is still alive.
    other = std::move(first);
    EXPECT_FALSE(fs::exists(replaced)) << "assignment kept the directory it replaced";
    EXPECT_EQ(other.path(), path);
}

struct BadBase {
    const char* name;
    const char* base;  // inside a fresh directory
    const char* prefix;
    std::errc error;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const BadBase& param, std::ostream* out) {
    *out << param.name;
}

class TempDirCreationFailure : public testing::TestWithParam<BadBase> {};

TEST_P(TempDirCreationFailure, IsAnErrorValueNamingTheBase) {
    TempDir root = make_test_base();
    // The temporary stream creates an empty file and closes it at once, for the case whose base is
    // not a directory.
    std::ofstream(root.path() / "file");
    const fs::path base = root.path() / GetParam().base;
    auto outcome = TempDir::create_in(base, GetParam().prefix);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().code, GetParam().error);
    EXPECT_EQ(outcome.error().object, base);
}

// The last case has an empty base, which names the existing root itself, so only the separator in
// its prefix can cause the error.
INSTANTIATE_TEST_SUITE_P(
    Bases, TempDirCreationFailure,
    testing::Values(BadBase{"missing_base", "missing", "x-", std::errc::no_such_file_or_directory},
                    BadBase{"base_is_a_file", "file", "x-", std::errc::not_a_directory},
                    BadBase{"prefix_with_separator", "", "a/b-", std::errc::invalid_argument}),
    [](const auto& info) { return info.param.name; });

// TMPDIR is read in a child: this process never changes its own environment.
platform::SystemResult<process::RunResult> probe_create(const fs::path& tmpdir) {
    process::Command command{TEMPDIR_TEST_PROBE, {"create"}, {}, std::chrono::seconds(60), {}, {}};
    command.set_env("TMPDIR", tmpdir.string());
    return process::run(command);
}

TEST(TempDirSystemLocation, TmpdirIsHonoured) {
    TempDir base = make_test_base();
    auto outcome = probe_create(base.path());
    ASSERT_TRUE(outcome);
    const process::RunResult& result = outcome.value();
    ASSERT_EQ(result.exit_code, 0) << result.standard_error;
    // The probe prints the path without a newline, so its output can be used as a path directly.
    EXPECT_EQ(fs::path(result.standard_output).parent_path(), base.path());
    EXPECT_TRUE(fs::is_empty(base.path())) << "the probe's directory outlived it";
}

TEST(TempDirSystemLocation, MissingTmpdirIsAnError) {
    TempDir base = make_test_base();
    auto outcome = probe_create(base.path() / "missing");
    ASSERT_TRUE(outcome);
    const process::RunResult& result = outcome.value();
    EXPECT_EQ(result.exit_code, 1);
    // The probe writes just the message of the error code for a failed creation, so the whole
    // stream can be compared exactly.
    EXPECT_EQ(result.standard_error,
              std::make_error_code(std::errc::no_such_file_or_directory).message());
}

}  // namespace
