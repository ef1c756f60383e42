/*
 * Tests moving an agent's psyche perch from its flat place beside the agent into the agent's own
 * nested directory. Each test prepares the flat perch, or leaves it out, calls
 * relocate_flat_psyche and looks at both places afterwards. The move has to keep queued messages,
 * give way to a record already at the new place, do nothing when there is nothing to move, and
 * refuse a link.
 */
#include <gtest/gtest.h>

#include "rook/psyche_perch.hpp"
#include "rook_sandbox.hpp"

namespace {

namespace fs = std::filesystem;

// Both paths are computed from the sandbox, so it must stay the first member. Neither directory
// exists until a test creates it.
class PsycheRelocation : public testing::Test {
protected:
    rook_test::Sandbox sandbox;
    fs::path flat = rook::flat_psyche_dir(sandbox.rookery(), "phase25relo");
    fs::path nested = rook::psyche_perch(sandbox.rookery(), "phase25relo").dir;

    // A complete perch: the ready file, a record and a queued message. The pid in the record is
    // 2^32 - 1, which is beyond the largest pid where a pid is a pid_t and so reads as absent
    // there.
    void lay_out_flat() const {
        fs::create_directories(flat / "inbox");
        rook_test::write_file(flat / "ready", "");
        rook_test::write_file(flat / "info.json",
                              R"({"rook_id":"phase25relo-psyche","pid":4294967295})");
        rook_test::write_file(flat / "inbox" / "queued.msg", "keep me");
    }
};

TEST_F(PsycheRelocation, NestedPlaceIsInsideTheAgentPerch) {
    EXPECT_EQ(nested, sandbox.rookery() / "phase25relo" / "nested" / "phase25relo-psyche");
    EXPECT_EQ(flat, sandbox.rookery() / "phase25relo-psyche");
}

TEST_F(PsycheRelocation, MovesEverythingAndRemovesTheFlatDirectory) {
    lay_out_flat();
    ASSERT_TRUE(rook::relocate_flat_psyche(sandbox.rookery(), "phase25relo"));
    EXPECT_FALSE(rook_test::exists(flat));
    EXPECT_TRUE(rook_test::exists(nested / "info.json"));
    EXPECT_TRUE(rook_test::exists(nested / "ready"));
    EXPECT_EQ(rook_test::read_file(nested / "inbox" / "queued.msg"), "keep me");
}

// Both places have an info.json, and the nested one wins. The inboxes are joined instead, so the
// old message arrives next to the newer one. The flat directory must go even though its record was
// not taken over.
TEST_F(PsycheRelocation, MergesIntoAnExistingNestedPerchKeepingItsRecord) {
    lay_out_flat();
    fs::create_directories(nested / "inbox");
    rook_test::write_file(nested / "info.json", "nested");
    rook_test::write_file(nested / "inbox" / "newer.msg", "newer");
    ASSERT_TRUE(rook::relocate_flat_psyche(sandbox.rookery(), "phase25relo"));
    EXPECT_FALSE(rook_test::exists(flat));
    EXPECT_EQ(rook_test::read_file(nested / "info.json"), "nested");
    EXPECT_EQ(rook_test::read_file(nested / "inbox" / "queued.msg"), "keep me");
    EXPECT_EQ(rook_test::read_file(nested / "inbox" / "newer.msg"), "newer");
}

TEST_F(PsycheRelocation, NothingToDoWithoutAFlatPerch) {
    // Having nothing to move counts as success, and no empty nested perch may be left behind.
    ASSERT_TRUE(rook::relocate_flat_psyche(sandbox.rookery(), "phase25relo"));
    EXPECT_FALSE(rook_test::exists(nested));
}

// A link there could pull a directory from anywhere into the rookery, or delete it.
TEST_F(PsycheRelocation, RefusesAFlatPerchThatIsALink) {
    const fs::path elsewhere = sandbox.home() / "elsewhere";
    fs::create_directories(elsewhere);
    rook_test::write_file(elsewhere / "precious", "x");
    // The link is placed directly in the rookery, which has to exist first.
    fs::create_directories(sandbox.rookery());
    // With an error code the call reports failure instead of throwing, so the test can skip where
    // links are not available.
    std::error_code no_links;
    fs::create_directory_symlink(elsewhere, flat, no_links);
    if (no_links) {
        GTEST_SKIP() << "this system makes no symbolic link here: " << no_links.message();
    }
    EXPECT_FALSE(rook::relocate_flat_psyche(sandbox.rookery(), "phase25relo"));
    // The file behind the link must survive: moving or clearing the flat perch through the link
    // would have taken it away.
    EXPECT_TRUE(rook_test::exists(elsewhere / "precious"));
    EXPECT_FALSE(rook_test::exists(nested));
}

}  // namespace
