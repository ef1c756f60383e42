// What only POSIX systems have: permission bits, symbolic links and named pipes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "posix/posix.hpp"
#include "report_target_fixture.hpp"
#include "support/support.hpp"

namespace {

using namespace report_target_test;

TEST_F(ReportTargetTest, KeepsThePermissionsOfTheFileItReplaces) {
    write_file(dir() / "report.xml", "old");
    fs::permissions(dir() / "report.xml", fs::perms(0640));
    auto target = open(dir() / "report.xml");
    ASSERT_TRUE(target.replaced_whole());
    EXPECT_EQ(target.publish("new"), std::nullopt);
    EXPECT_EQ(fs::status(dir() / "report.xml").permissions(), fs::perms(0640));
}

TEST_F(ReportTargetTest, WritesThroughASymbolicLinkAndKeepsIt) {
    fs::create_directory(dir() / "real");
    write_file(dir() / "real" / "target.xml", "old");
    fs::create_symlink("real/target.xml", dir() / "link.xml");
    auto target = open(dir() / "link.xml");
    EXPECT_EQ(target.publish("first"), std::nullopt);
    EXPECT_EQ(target.publish("second"), std::nullopt);
    EXPECT_TRUE(fs::is_symlink(dir() / "link.xml"));
    EXPECT_EQ(support::read_file(dir() / "real" / "target.xml"), "second");
    EXPECT_EQ(entries(), (std::vector<std::string>{"link.xml", "real"}));
}

TEST_F(ReportTargetTest, WritesAFifoInPlace) {
    const fs::path fifo = dir() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A reader that is already there, so that opening for writing cannot block.
    posix::UniqueFd reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(reader);
    {
        auto target = open(fifo);
        ASSERT_FALSE(target.replaced_whole());
        EXPECT_EQ(target.append("one "), std::nullopt);
        EXPECT_EQ(target.append("two"), std::nullopt);
    }
    char buffer[64];
    ssize_t got = ::read(reader.get(), buffer, sizeof buffer);
    ASSERT_GT(got, 0);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(got)), "one two");
    EXPECT_TRUE(fs::is_fifo(fifo));
}

}  // namespace
