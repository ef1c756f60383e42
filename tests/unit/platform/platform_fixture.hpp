// A private scratch directory for the platform tests, removed with the fixture.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/private_directory.hpp"
#include "platform/tree_removal.hpp"

namespace platform_test {

// Replaces what the file held. The stream is a temporary, closed when the statement ends, so the
// content is written out before the caller goes on.
inline void write_file(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// Made and removed by the platform layer itself rather than by tempdir, which a
// build with only the platform library does not have.
class ScratchDirectory {
public:
    ScratchDirectory() {
        auto made = platform::create_unique_private_directory(
            std::filesystem::absolute(platform::system_temporary_directory()), "platform-test-");
        if (!made) {
            throw std::runtime_error("no scratch directory: " + made.error().message());
        }
        path_ = std::move(made).value();
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    ~ScratchDirectory() { (void)platform::remove_tree(path_); }

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

class Scratch : public testing::Test {
protected:
    ScratchDirectory scratch;

    std::filesystem::path at(const std::string& name) const { return scratch.path() / name; }
};

}  // namespace platform_test
