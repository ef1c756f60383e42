/*
 * Checks the file steps that cases use to set up their directories: write_file and
 * make_directories do the work or fail the case with a message that names the path, and
 * path_exists only answers. Each test works in a temporary directory of its own, and failure_of
 * catches a step's failure as text.
 */
#include "handoff_integration/file_ops.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "harness/assertions.hpp"
#include "support/support.hpp"
#include "text/debug_repr.hpp"

namespace handoff_integration {
namespace {

namespace fs = std::filesystem;

// Only an AssertionFailure counts as the case failing; any other exception leaves this function
// and fails the test.
std::string failure_of(const std::function<void()>& step) {
    try {
        step();
    } catch (const harness::AssertionFailure& failure) {
        return failure.what();
    }
    return "(no failure)";
}

TEST(WriteFile, ReplacesTheWholeContent) {
    const tempdir::TempDir dir = make_temp_dir();
    const fs::path file = dir.path() / "info.json";
    write_file(file, "a longer first content");
    // The second text is shorter, so leftovers of the first would show if the file were not
    // truncated.
    write_file(file, "short");
    EXPECT_EQ(support::read_file(file), "short");
}

TEST(WriteFile, FailsTheCaseWithThePathAndTheError) {
    const tempdir::TempDir dir = make_temp_dir();
    // The parent directory does not exist, and write_file must report that rather than create it.
    const fs::path file = dir.path() / "missing" / "ready";
    EXPECT_EQ(failure_of([&] { write_file(file, ""); }),
              "failed to write " + text::quoted(file.string()) + ": No such file or directory");
}

TEST(MakeDirectories, AcceptsAnExistingDirectory) {
    const tempdir::TempDir dir = make_temp_dir();
    make_directories(dir.path() / "a" / "b");
    make_directories(dir.path() / "a" / "b");
    EXPECT_TRUE(fs::is_directory(dir.path() / "a" / "b"));
}

TEST(MakeDirectories, FailsTheCaseBelowARegularFile) {
    const tempdir::TempDir dir = make_temp_dir();
    // A regular file cannot have entries below it, so creating "x" under it has to fail.
    write_file(dir.path() / "plain", "");
    const std::string message = failure_of([&] { make_directories(dir.path() / "plain" / "x"); });
    EXPECT_EQ(message.rfind("failed to create directory " +
                                text::quoted((dir.path() / "plain" / "x").string()) + ": ",
                            0),
              0u)
        << message;
}

TEST(PathExists, SeesFilesAndDirectories) {
    const tempdir::TempDir dir = make_temp_dir();
    write_file(dir.path() / "file", "");
    EXPECT_TRUE(path_exists(dir.path()));
    EXPECT_TRUE(path_exists(dir.path() / "file"));
    EXPECT_FALSE(path_exists(dir.path() / "absent"));
}

}  // namespace
}  // namespace handoff_integration
