// A private scratch directory for the platform tests, removed with the fixture.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <variant>

#include "tempdir/temp_dir.hpp"

namespace platform_test {

// Replaces what the file held. The stream is a temporary, closed when the statement ends, so the
// content is written out before the caller goes on.
inline void write_file(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

class Scratch : public testing::Test {
protected:
    // Made during construction, before the members of a derived fixture, whose initialisers may
    // therefore already call `at`. Failure has to be thrown, since no assertion can return from
    // here.
    tempdir::TempDir scratch = make();

    std::filesystem::path at(const std::string& name) const { return scratch.path() / name; }

private:
    static tempdir::TempDir make() {
        auto made = tempdir::TempDir::create("platform-test-");
        if (!made) {
            throw std::runtime_error("no scratch directory: " + made.error().message());
        }
        return std::move(made).value();
    }
};

}  // namespace platform_test
