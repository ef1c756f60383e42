/*
 * Checks how the two bounded readers treat a regular file, a symbolic link to it and a FIFO. The
 * fixture lays out these three entries afresh for each test; the tests then only read them and
 * compare the bytes or the error code that come back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/file_reading.hpp"
#include "platform_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using platform::LastLink;

class FileReading : public platform_test::Scratch {
protected:
    void SetUp() override {
        platform_test::write_file(at("file"), "content");
        fs::create_symlink(at("file"), at("link"));
        ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
    }
};

TEST_F(FileReading, ALinkIsReadThroughOnlyWhenAllowed) {
    EXPECT_EQ(platform::read_regular_file(at("link"), 100, LastLink::follow).value(), "content");
    EXPECT_FALSE(platform::read_regular_file(at("link"), 100, LastLink::refuse));
    // Reading the start takes no LastLink choice: it refuses a link outright.
    EXPECT_FALSE(platform::read_file_start(at("link"), 3));
}

// A FIFO with no writer would block an ordinary open for good.
TEST_F(FileReading, RefusesWhatIsNoRegularFileWithoutWaiting) {
    const auto read = platform::read_regular_file(at("fifo"), 100, LastLink::refuse);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().code, std::errc::invalid_argument);
    // Unlike the whole-file read, this one succeeds on a FIFO without a writer and yields no
    // bytes.
    EXPECT_EQ(platform::read_file_start(at("fifo"), 3).value(), "");
}

TEST_F(FileReading, StopsAtTheLimitOrTheCount) {
    // "content" has 7 bytes: a limit of 6 is an error rather than a cut, and 7 just fits.
    const auto read = platform::read_regular_file(at("file"), 6, LastLink::refuse);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().code, std::errc::file_too_large);
    EXPECT_EQ(platform::read_regular_file(at("file"), 7, LastLink::refuse).value(), "content");
    EXPECT_EQ(platform::read_file_start(at("file"), 3).value(), "con");
}

}  // namespace
