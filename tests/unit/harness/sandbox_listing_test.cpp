/*
 * Checks the text harness::list_tree gives for a small tree, for one cut short by its bounds, and
 * for a root that is empty or absent. Files are put below the fixture's root with write, and the
 * listing is compared as one string, so the order of the entries counts as much as their wording.
 */
#include "harness/sandbox_listing.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "sandbox_listing_fixture.hpp"

namespace {

using namespace sandbox_listing_test;

// What a perch looks like: each entry with its kind, a file's size and first bytes.
TEST_F(SandboxListing, ListsEachEntryWithItsKindSizeAndFirstBytes) {
    write(".bix/rookery/foo/inbox/a.msg", "hello");
    write(".bix/rookery/foo/info.json", "{\"pid\":42}\n");
    write(".bix/rookery/foo/ready", "");
    // The 5000-byte file is listed by its size alone, while the 100-byte one shows its first 64
    // bytes and then three dots.
    write("big.bin", std::string(5000, 'b'));
    write("long.txt", std::string(100, 'x'));

    EXPECT_EQ(harness::list_tree(root()),
              "  .bix/ directory\n"
              "  .bix/rookery/ directory\n"
              "  .bix/rookery/foo/ directory\n"
              "  .bix/rookery/foo/inbox/ directory\n"
              "  .bix/rookery/foo/inbox/a.msg file, 5 bytes: \"hello\"\n"
              "  .bix/rookery/foo/info.json file, 11 bytes: \"{\\\"pid\\\":42}\\n\"\n"
              "  .bix/rookery/foo/ready file, 0 bytes\n"
              "  big.bin file, 5000 bytes\n"
              "  long.txt file, 100 bytes: \"" +
                  std::string(64, 'x') + "\"...\n");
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
    // A line here takes 18 bytes with its newline: two make 36, and a third would make 54, past
    // the 40 allowed.
    bounds.max_text = 40;
    EXPECT_EQ(harness::list_tree(root(), bounds),
              "  a file, 0 bytes\n"
              "  b file, 0 bytes\n"
              "  [... 4 more entries not listed]\n");
}

TEST_F(SandboxListing, SaysWhenThereIsNothingOrNoTreeToList) {
    EXPECT_EQ(harness::list_tree(root()), "  (empty)\n");
    // Only the prefix is compared; the reason behind it is left open.
    EXPECT_TRUE(harness::list_tree(root() / "absent").starts_with("  (cannot be listed: "));
}

}  // namespace
