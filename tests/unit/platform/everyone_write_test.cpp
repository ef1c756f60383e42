/*
 * Opens a file and a directory to every user with let_everyone_write and checks the change through
 * ownership_of, with an absent file as the failing case.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "platform/everyone_write.hpp"
#include "platform/file_checks.hpp"
#include "platform_fixture.hpp"

namespace {

namespace fs = std::filesystem;

class EveryoneWrite : public platform_test::Scratch {};

// What the trust rules look at sees the change, and the owner keeps what it had.
TEST_F(EveryoneWrite, OpensAFileAndADirectoryToEveryUserAndKeepsTheirOwner) {
    platform_test::write_file(at("file"), "x");
    fs::create_directory(at("dir"));
    for (const fs::path& path : {at("file"), at("dir")}) {
        const auto before = platform::ownership_of(path);
        ASSERT_TRUE(before) << before.error().message();
        // Without this check, a scratch directory already open to all would let the test pass with
        // nothing changed.
        ASSERT_FALSE(before->writable_by_everyone) << path;
        ASSERT_TRUE(platform::let_everyone_write(path)) << path;
        const auto after = platform::ownership_of(path);
        ASSERT_TRUE(after) << after.error().message();
        EXPECT_TRUE(after->writable_by_everyone) << path;
        EXPECT_TRUE(after->by_caller) << path;
    }
    platform_test::write_file(at("dir") / "still-writable", "y");
    EXPECT_TRUE(fs::exists(at("dir") / "still-writable"));
}

TEST_F(EveryoneWrite, AMissingFileIsAnError) {
    const auto opened = platform::let_everyone_write(at("absent"));
    ASSERT_FALSE(opened);
    // Comparing with std::errc goes through the error category's mapping, so the native code may
    // differ between systems.
    EXPECT_EQ(opened.error().code, std::errc::no_such_file_or_directory);
}

}  // namespace
