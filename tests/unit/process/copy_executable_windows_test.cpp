// process::copy_executable on Windows: the copy is a program that runs, and a
// source that cannot be read is named.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "process/process.hpp"
#include "tempdir/temp_dir.hpp"
#include "windows_support/windows_test_child.hpp"

namespace {

namespace fs = std::filesystem;

// TempDir::create can fail, so the directory sits in an optional that SetUp fills. A fatal failure
// in SetUp keeps the test body from running, which is why at() may dereference it unchecked.
class CopyExecutableWindows : public testing::Test {
protected:
    void SetUp() override {
        auto made = tempdir::TempDir::create("copy-executable-test-");
        ASSERT_TRUE(made) << made.error().message();
        dir.emplace(std::move(made).value());
    }
    const fs::path& at() const { return dir->path(); }

    std::optional<tempdir::TempDir> dir;
};

TEST_F(CopyExecutableWindows, TheCopyRuns) {
    const fs::path copy = at() / "copy.exe";
    const auto copied = process::copy_executable(windows_support::test_child(), copy);
    ASSERT_TRUE(copied) << copied.error().message();
    // Exit code 5 can only come from the copy having started and read its arguments, so this
    // checks more than equal bytes would.
    process::Command command{copy, {"exit", "5"}, {}, std::chrono::seconds(30), {}, {}};
    const auto outcome = process::run(command);
    ASSERT_TRUE(outcome) << outcome.error().message();
    EXPECT_EQ(outcome->exit_code, 5);
}

TEST_F(CopyExecutableWindows, ReplacesAnExistingFileWhole) {
    const fs::path copy = at() / "copy.exe";
    // The stream is a temporary and closes here, before the copy needs the path. The old file has
    // 10,485,760 bytes; if the helper is smaller, writing over it without truncation would leave
    // the size too large.
    std::ofstream(copy) << std::string(10 * 1024 * 1024, 'x');
    ASSERT_TRUE(process::copy_executable(windows_support::test_child(), copy));
    EXPECT_EQ(fs::file_size(copy), fs::file_size(windows_support::test_child()));
}

TEST_F(CopyExecutableWindows, AMissingSourceIsNamed) {
    const auto copied = process::copy_executable(at() / "missing.exe", at() / "copy.exe");
    ASSERT_FALSE(copied);
    EXPECT_NE(copied.error().message().find("missing.exe"), std::string::npos)
        << copied.error().message();
    // A failed copy must not leave an empty or partial target behind.
    EXPECT_FALSE(fs::exists(at() / "copy.exe"));
}

}  // namespace
