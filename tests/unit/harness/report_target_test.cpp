#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <variant>

#include "harness/report_target.hpp"
#include "posix/posix.hpp"
#include "support/support.hpp"
#include "tempdir/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

class ReportTargetTest : public testing::Test {
protected:
    void SetUp() override {
        auto created = tempdir::TempDir::create("harness-target-");
        ASSERT_TRUE(created);
        dir_.emplace(std::move(created).value());
    }

    fs::path dir() const { return dir_->path(); }

    harness::ReportTarget open(const fs::path& name) {
        auto opened = harness::ReportTarget::open(name);
        if (auto* error = std::get_if<harness::HarnessError>(&opened)) {
            ADD_FAILURE() << "cannot open " << name << ": " << error->message;
        }
        return std::get<harness::ReportTarget>(std::move(opened));
    }

    // Everything in the directory: no temporary may stay behind.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::optional<tempdir::TempDir> dir_;
};

void write_file(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST_F(ReportTargetTest, ReplacesARegularFileWholeAndKeepsItsPermissions) {
    write_file(dir() / "report.xml", "old and longer than the new text");
    fs::permissions(dir() / "report.xml", fs::perms(0640));
    auto target = open(dir() / "report.xml");
    ASSERT_TRUE(target.replaced_whole());
    EXPECT_EQ(target.publish("new"), std::nullopt);
    EXPECT_EQ(support::read_file(dir() / "report.xml"), "new");
    EXPECT_EQ(fs::status(dir() / "report.xml").permissions(), fs::perms(0640));
    EXPECT_EQ(entries(), std::vector<std::string>{"report.xml"});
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

TEST_F(ReportTargetTest, RunsSharingAFileNeverDisturbEachOther) {
    const fs::path shared = dir() / "shared.json";
    auto publish_many = [&](char mark) {
        auto target = open(shared);
        for (int i = 0; i < 200; ++i) {
            EXPECT_EQ(target.publish(std::string(4096, mark)), std::nullopt);
        }
    };
    std::jthread first(publish_many, 'a');
    std::jthread second(publish_many, 'b');
    for (int i = 0; i < 200; ++i) {
        const std::string seen = support::read_file(shared);
        if (!seen.empty()) {
            ASSERT_EQ(seen.size(), 4096u);
            EXPECT_EQ(seen.find_first_not_of(seen[0]), std::string::npos);
        }
    }
    first.join();
    second.join();
    EXPECT_EQ(entries(), std::vector<std::string>{"shared.json"});
}

TEST_F(ReportTargetTest, SaysWhyWhenItCannotWrite) {
    EXPECT_EQ(std::get<harness::HarnessError>(harness::ReportTarget::open(dir())),
              harness::run_broken("Is a directory", std::make_error_code(std::errc::is_a_directory)));
    auto target = open(dir() / "missing" / "report.xml");
    EXPECT_EQ(target.publish("text"),
              harness::run_broken("cannot create a temporary file in " +
                                      (dir() / "missing").string() + ": No such file or directory",
                                  std::error_code(ENOENT, std::system_category())));
}

}  // namespace
