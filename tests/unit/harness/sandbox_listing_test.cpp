#include "harness/sandbox_listing.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/file_writing.hpp"
#include "support/support.hpp"
#include "tempdir/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

class SandboxListing : public testing::Test {
protected:
    void SetUp() override {
        auto made = tempdir::TempDir::create("sandbox-listing-test-");
        ASSERT_TRUE(made);
        dir_.emplace(std::move(made).value());
    }

    const fs::path& root() const { return dir_->path(); }

    void write(const fs::path& relative, const std::string& content) {
        fs::create_directories((root() / relative).parent_path());
        ASSERT_FALSE(support::write_file(root() / relative, content));
    }

private:
    std::optional<tempdir::TempDir> dir_;
};

// What a perch looks like, and what lies around it that must be listed and never
// followed or opened: links out of the tree, a FIFO nobody writes to.
TEST_F(SandboxListing, ListsEachEntryWithItsKindSizeAndFirstBytes) {
    write(".bix/rookery/foo/inbox/a.msg", "hello");
    write(".bix/rookery/foo/info.json", "{\"pid\":42}\n");
    write(".bix/rookery/foo/ready", "");
    write("big.bin", std::string(5000, 'b'));
    write("long.txt", std::string(100, 'x'));
    write("odd\nname", "z");
    fs::create_symlink("/etc", root() / "link");
    fs::create_symlink("missing", root() / "dangling");
    ASSERT_EQ(mkfifo((root() / "fifo").c_str(), 0600), 0);

    EXPECT_EQ(harness::list_tree(root()),
              "  .bix/ directory\n"
              "  .bix/rookery/ directory\n"
              "  .bix/rookery/foo/ directory\n"
              "  .bix/rookery/foo/inbox/ directory\n"
              "  .bix/rookery/foo/inbox/a.msg file, 5 bytes: \"hello\"\n"
              "  .bix/rookery/foo/info.json file, 11 bytes: \"{\\\"pid\\\":42}\\n\"\n"
              "  .bix/rookery/foo/ready file, 0 bytes\n"
              "  big.bin file, 5000 bytes\n"
              "  dangling symbolic link -> \"missing\"\n"
              "  fifo fifo\n"
              "  link symbolic link -> \"/etc\"\n"
              "  long.txt file, 100 bytes: \"" +
                  std::string(64, 'x') +
                  "\"...\n"
                  "  \"odd\\nname\" file, 1 bytes: \"z\"\n");
}

TEST_F(SandboxListing, CountsWhatItLeavesOutPastItsBounds) {
    for (char name : std::string("abcdef")) {
        write(std::string(1, name), "");
    }
    harness::ListingBounds bounds;
    bounds.max_entries = 2;
    EXPECT_EQ(harness::list_tree(root(), bounds),
              "  a file, 0 bytes\n"
              "  b file, 0 bytes\n"
              "  [... 4 more entries not listed]\n");
    bounds = {};
    bounds.max_text = 40;
    EXPECT_EQ(harness::list_tree(root(), bounds),
              "  a file, 0 bytes\n"
              "  b file, 0 bytes\n"
              "  [... 4 more entries not listed]\n");
}

TEST_F(SandboxListing, SaysWhenThereIsNothingOrNoTreeToList) {
    EXPECT_EQ(harness::list_tree(root()), "  (empty)\n");
    fs::create_symlink(".", root() / "self");
    EXPECT_EQ(harness::list_tree(root() / "self"), "  (cannot be listed: not a directory)\n");
    EXPECT_TRUE(harness::list_tree(root() / "absent").starts_with("  (cannot be listed: "));
}

}  // namespace
