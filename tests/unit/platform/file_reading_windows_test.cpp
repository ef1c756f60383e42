/*
 * Checks the bounded file readers on Windows against a regular file, a directory, a missing name
 * and, where the system can make one, a symbolic link. Each test starts from a scratch directory
 * holding one 7-byte file and judges a failure by its portable error condition, so native error
 * codes do not appear here.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/file_reading.hpp"
#include "platform_fixture.hpp"
#include "windows_links.hpp"

namespace {

namespace fs = std::filesystem;
using platform::LastLink;

class WindowsFileReading : public platform_test::Scratch {
protected:
    void SetUp() override { platform_test::write_file(at("file"), "content"); }
};

TEST_F(WindowsFileReading, StopsAtTheLimitOrTheCount) {
    const auto read = platform::read_regular_file(at("file"), 6, LastLink::refuse);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().code, std::errc::file_too_large);
    EXPECT_EQ(platform::read_regular_file(at("file"), 7, LastLink::refuse).value(), "content");
    EXPECT_EQ(platform::read_file_start(at("file"), 3).value(), "con");
    // A count past the end is no error: asking for 100 bytes returns the 7 there are.
    EXPECT_EQ(platform::read_file_start(at("file"), 100).value(), "content");
}

TEST_F(WindowsFileReading, ADirectoryIsNoRegularFileAndAMissingFileAnError) {
    const auto directory = platform::read_regular_file(scratch.path(), 100, LastLink::refuse);
    ASSERT_FALSE(directory);
    EXPECT_EQ(directory.error().code, std::errc::invalid_argument);
    const auto missing = platform::read_regular_file(at("absent"), 100, LastLink::follow);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, std::errc::no_such_file_or_directory);
    // The error names the path that was asked for, so a caller can report it without keeping it.
    EXPECT_EQ(missing.error().object, at("absent"));
    EXPECT_FALSE(platform::read_file_start(at("absent"), 3));
}

TEST_F(WindowsFileReading, ALinkIsReadThroughOnlyWhenAllowed) {
    // The link is made here rather than in SetUp, so that a system without links skips this test
    // alone.
    if (!platform_test::make_link(platform_test::LinkKind::file_link, at("link"), at("file"))) {
        GTEST_SKIP() << "this system makes no symbolic link (Wine makes none)";
    }
    EXPECT_EQ(platform::read_regular_file(at("link"), 100, LastLink::follow).value(), "content");
    EXPECT_FALSE(platform::read_regular_file(at("link"), 100, LastLink::refuse));
    EXPECT_FALSE(platform::read_file_start(at("link"), 3));
}

}  // namespace
