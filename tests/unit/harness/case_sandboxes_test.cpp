#include "harness/case_sandboxes.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/file_writing.hpp"
#include "support/support.hpp"
#include "tempdir/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

class CaseSandboxes : public testing::Test {
protected:
    void SetUp() override {
        auto made = tempdir::TempDir::create("case-sandboxes-test-");
        ASSERT_TRUE(made);
        base_.emplace(std::move(made).value());
        home_ = base_->path() / "run" / "rook-home";
        keep_in_ = base_->path() / "kept";
        fs::create_directories(home_ / "inbox");
        fs::create_directories(keep_in_);
        ASSERT_FALSE(support::write_file(home_ / "inbox" / "m.msg", "hi"));
    }

    std::optional<tempdir::TempDir> base_;
    fs::path home_;
    fs::path keep_in_;
};

constexpr const char* listing =
    "  inbox/ directory\n"
    "  inbox/m.msg file, 2 bytes: \"hi\"\n";

TEST_F(CaseSandboxes, AFailedCaseShowsWhatItsSandboxHeldWhenLetGo) {
    harness::CaseSandboxes sandboxes;
    EXPECT_FALSE(sandboxes.released("home", home_));
    fs::remove_all(home_);
    EXPECT_EQ(sandboxes.settle(true, "a_case"),
              "sandbox home " + home_.string() + ", as the case let go of it:\n" + listing);
}

TEST_F(CaseSandboxes, APassedCaseShowsNothingAndKeepsNothing) {
    harness::CaseSandboxes sandboxes(keep_in_);
    EXPECT_TRUE(sandboxes.released("home", home_));
    EXPECT_EQ(sandboxes.settle(false, "a_case"), "");
    EXPECT_FALSE(fs::exists(home_));
    EXPECT_TRUE(support::entries_of(keep_in_).empty());
}

TEST_F(CaseSandboxes, AFailedCaseKeepsItsSandboxInADirectoryNamedAfterIt) {
    harness::CaseSandboxes sandboxes(keep_in_);
    EXPECT_TRUE(sandboxes.released("home", home_));
    EXPECT_TRUE(fs::exists(home_));
    const std::string text = sandboxes.settle(true, "odd/case");
    const auto kept = support::entries_of(keep_in_);
    ASSERT_EQ(kept.size(), 1u);
    const std::string kept_dir = *kept.begin();
    EXPECT_TRUE(kept_dir.starts_with("handoff-kept-odd_case-")) << kept_dir;
    const fs::path kept_home = keep_in_ / kept_dir / "rook-home";
    EXPECT_EQ(support::read_file(kept_home / "inbox" / "m.msg"), "hi");
    EXPECT_FALSE(fs::exists(home_));
    EXPECT_EQ(text, "sandbox home " + home_.string() + " (kept as " + kept_home.string() +
                        "), as the case let go of it:\n" + listing);
}

// A sandbox that outlives its case is no longer the case's to keep.
TEST_F(CaseSandboxes, NothingIsTakenOverOnceSettled) {
    harness::CaseSandboxes sandboxes(keep_in_);
    EXPECT_EQ(sandboxes.settle(true, "a_case"), "");
    EXPECT_FALSE(sandboxes.released("home", home_));
    EXPECT_TRUE(support::entries_of(keep_in_).empty());
}

}  // namespace
