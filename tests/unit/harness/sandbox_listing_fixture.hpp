// A directory of its own for each test of a sandbox listing, and a way to fill it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/file_writing.hpp"
#include "tempdir/temp_dir.hpp"

namespace sandbox_listing_test {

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

}  // namespace sandbox_listing_test
