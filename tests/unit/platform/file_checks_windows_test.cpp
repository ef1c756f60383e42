/*
 * Checks what ownership_of reports about files on Windows and which files check_may_execute
 * accepts. Files are made in a scratch directory and examined through their real access rights,
 * with let_everyone_write opening one of them to all.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/everyone_write.hpp"
#include "platform/executable_path.hpp"
#include "platform/file_checks.hpp"
#include "platform_fixture.hpp"

namespace {

namespace fs = std::filesystem;

class FileChecks : public platform_test::Scratch {};

TEST_F(FileChecks, AFileThisProcessMadeIsTheCallersAndNotWritableByEveryone) {
    platform_test::write_file(at("mine"), "x");
    const auto owned = platform::ownership_of(at("mine"));
    ASSERT_TRUE(owned) << owned.error().message();
    EXPECT_TRUE(owned->by_caller);
    EXPECT_FALSE(owned->by_administrator);
    EXPECT_FALSE(owned->owner.empty());
    EXPECT_FALSE(owned->writable_by_everyone);
}

TEST_F(FileChecks, AnEntryLettingEveryoneWriteIsSeen) {
    platform_test::write_file(at("open"), "x");
    ASSERT_TRUE(platform::let_everyone_write(at("open")));
    const auto owned = platform::ownership_of(at("open"));
    ASSERT_TRUE(owned) << owned.error().message();
    EXPECT_TRUE(owned->writable_by_everyone);
}

TEST_F(FileChecks, AMissingFileCannotBeExamined) {
    const auto owned = platform::ownership_of(at("absent"));
    ASSERT_FALSE(owned);
    EXPECT_EQ(owned.error().code, std::errc::no_such_file_or_directory);
    // The error names the step that failed as well as the code.
    EXPECT_EQ(owned.error().operation, "examine");
}

TEST_F(FileChecks, OnlyAnImageWindowsWouldStartMayBeExecuted) {
    const std::optional<fs::path> self = platform::running_executable("", std::nullopt);
    ASSERT_TRUE(self);
    // A copy of the running test program is an image that Windows is known to start.
    fs::copy_file(*self, at("copy.exe"));
    // The name ends in .exe but the content is a shell script, so a check that went by the name
    // alone would accept it.
    platform_test::write_file(at("script.exe"), "#!/bin/sh\n");
    EXPECT_TRUE(platform::check_may_execute(at("copy.exe")));
    EXPECT_EQ(platform::check_may_execute(at("script.exe")).error().code.value(),
              ERROR_BAD_EXE_FORMAT);
    // A directory is refused with a different error from a file of the wrong format.
    EXPECT_EQ(platform::check_may_execute(scratch.path()).error().code,
              std::errc::permission_denied);
    EXPECT_EQ(platform::check_may_execute(at("absent.exe")).error().code,
              std::errc::no_such_file_or_directory);
}

}  // namespace
