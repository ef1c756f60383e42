// A directory of its own for each test of a report target, and what it holds.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "harness/report_target.hpp"
#include "tempdir/temp_dir.hpp"

namespace report_target_test {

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

inline void write_file(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace report_target_test
