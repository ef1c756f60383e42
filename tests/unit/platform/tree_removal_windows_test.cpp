/*
 * Builds a small directory tree in a scratch area, removes it with remove_tree and checks both
 * what is gone and what is left. A second directory beside the tree serves as the target of links,
 * so a removal that followed a link would show up as missing files there. The cases cover
 * read-only entries, unusual roots, a file held open, and links both inside the tree and as its
 * root. The link cases run once for each kind of link and skip where none can be made.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/tree_removal.hpp"
#include "platform_fixture.hpp"
#include "windows_links.hpp"

namespace {

namespace fs = std::filesystem;
using platform_test::LinkKind;

// ASSERT_TRUE returns from this helper only, so after a failure the calling test goes on, already
// marked as failed.
void make_read_only(const fs::path& path) {
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY)) << path;
}

class TreeRemoval : public platform_test::Scratch {
protected:
    fs::path tree = at("tree");
    fs::path outside = at("outside");

    void SetUp() override {
        fs::create_directories(tree / "nested" / "deeper");
        fs::create_directories(outside / "sub");
        platform_test::write_file(outside / "keep", "kept");
        platform_test::write_file(outside / "sub" / "keep", "kept");
    }

    // Looks one level down as well, since a removal through a link to the directory could empty
    // `sub` and still leave the upper file.
    void expect_outside_intact() const {
        EXPECT_TRUE(fs::exists(outside / "keep"));
        EXPECT_TRUE(fs::exists(outside / "sub" / "keep"));
    }
};

// Windows refuses to delete a read-only file; Wine refuses it as well.
TEST_F(TreeRemoval, RemovesReadOnlyFilesAndDirectoriesWithTheRest) {
    platform_test::write_file(tree / "top", "x");
    platform_test::write_file(tree / "nested" / "deeper" / "low", "x");
    // Marked only after both files are written, because a read-only file cannot be opened for
    // writing.
    make_read_only(tree / "top");
    make_read_only(tree / "nested" / "deeper" / "low");
    make_read_only(tree / "nested");
    const platform::SystemResult<void> removed = platform::remove_tree(tree);
    EXPECT_TRUE(removed) << removed.error().message();
    EXPECT_FALSE(fs::exists(tree));
}

TEST_F(TreeRemoval, AReadOnlyFileAsTheRootIsRemoved) {
    platform_test::write_file(at("file"), "x");
    make_read_only(at("file"));
    EXPECT_TRUE(platform::remove_tree(at("file")));
    EXPECT_FALSE(fs::exists(at("file")));
}

TEST_F(TreeRemoval, AMissingRootIsNoErrorAndARootThatNamesNoEntryIsRefused) {
    EXPECT_TRUE(platform::remove_tree(at("absent")));
    // The last root resolves to the directory that holds the tree, so the tree's survival below
    // shows that the refusal came before anything was deleted.
    for (const fs::path& root : {fs::path("C:\\"), fs::path("/"), tree / ".."}) {
        const platform::SystemResult<void> removed = platform::remove_tree(root);
        ASSERT_FALSE(removed) << root;
        EXPECT_EQ(removed.error().code, std::errc::invalid_argument);
        EXPECT_EQ(removed.error().object, root);
    }
    EXPECT_TRUE(fs::exists(tree));
}

TEST_F(TreeRemoval, ATrailingSeparatorNamesTheSameDirectory) {
    EXPECT_TRUE(platform::remove_tree(tree.native() + L"\\"));
    EXPECT_FALSE(fs::exists(tree));
}

// Another program holding a file open without sharing its deletion keeps it, and
// with it its directories; the error says so and the rest goes.
TEST_F(TreeRemoval, AFileHeldOpenByAnotherIsKeptAndReported) {
    platform_test::write_file(tree / "nested" / "held", "x");
    platform_test::write_file(tree / "loose", "x");
    {
        // The share mode lacks FILE_SHARE_DELETE, so deleting the file fails for as long as this
        // handle is open. The inner block closes it before the second removal, which must then
        // succeed.
        const platform::windows::UniqueHandle held(
            CreateFileW((tree / "nested" / "held").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                        OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held);
        const platform::SystemResult<void> removed = platform::remove_tree(tree);
        ASSERT_FALSE(removed);
        // The error names the root that was passed in, not the held file that stopped the removal.
        EXPECT_EQ(removed.error().object, tree);
        EXPECT_TRUE(fs::exists(tree / "nested" / "held"));
        EXPECT_FALSE(fs::exists(tree / "loose"));
    }
    EXPECT_TRUE(platform::remove_tree(tree));
}

class LinksInTheTree : public TreeRemoval, public testing::WithParamInterface<LinkKind> {};

TEST_P(LinksInTheTree, AreRemovedAsLinksAndTheirTargetsKept) {
    const bool to_file = GetParam() == LinkKind::file_link;
    // A file link needs a file to point to; a directory link and a junction need a directory.
    const fs::path target = to_file ? outside / "keep" : outside;
    if (!platform_test::make_link(GetParam(), tree / "nested" / "link", target)) {
        GTEST_SKIP() << "this system makes no " << platform_test::name_of(GetParam())
                     << " (Wine makes none)";
    }
    const platform::SystemResult<void> removed = platform::remove_tree(tree);
    EXPECT_TRUE(removed) << removed.error().message();
    // symlink_status does not follow links, so this asks about the entry itself.
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
    expect_outside_intact();
}

TEST_P(LinksInTheTree, ALinkAsTheRootIsRemovedAsALink) {
    const bool to_file = GetParam() == LinkKind::file_link;
    if (!platform_test::make_link(GetParam(), at("link"), to_file ? outside / "keep" : outside)) {
        GTEST_SKIP() << "this system makes no " << platform_test::name_of(GetParam())
                     << " (Wine makes none)";
    }
    EXPECT_TRUE(platform::remove_tree(at("link")));
    // Reads the attributes of the link itself; fs::exists would follow it to the target, which is
    // still there either way.
    EXPECT_FALSE(platform_test::is_reparse_point_at(at("link")));
    expect_outside_intact();
}

INSTANTIATE_TEST_SUITE_P(Kinds, LinksInTheTree,
                         testing::Values(LinkKind::file_link, LinkKind::directory_link,
                                         LinkKind::junction),
                         [](const testing::TestParamInfo<LinkKind>& info) {
                             return std::string(platform_test::name_of(info.param));
                         });

}  // namespace
