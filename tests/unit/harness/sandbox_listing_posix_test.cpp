// What lies around a perch on POSIX systems that must be listed and never followed
// or opened: links out of the tree, a FIFO nobody writes to, a name no Windows file
// may have.
#include "harness/sandbox_listing.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "sandbox_listing_fixture.hpp"

namespace {

using namespace sandbox_listing_test;

TEST_F(SandboxListing, ListsLinksAndFifosWithoutFollowingOrOpeningThem) {
    write("odd\nname", "z");
    fs::create_symlink("/etc", root() / "link");
    fs::create_symlink("missing", root() / "dangling");
    ASSERT_EQ(mkfifo((root() / "fifo").c_str(), 0600), 0);

    EXPECT_EQ(harness::list_tree(root()),
              "  dangling symbolic link -> \"missing\"\n"
              "  fifo fifo\n"
              "  link symbolic link -> \"/etc\"\n"
              "  \"odd\\nname\" file, 1 bytes: \"z\"\n");
}

TEST_F(SandboxListing, ALinkToADirectoryIsNoTreeToList) {
    fs::create_symlink(".", root() / "self");
    EXPECT_EQ(harness::list_tree(root() / "self"), "  (cannot be listed: not a directory)\n");
}

}  // namespace
