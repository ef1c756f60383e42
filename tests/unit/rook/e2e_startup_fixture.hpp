// The manifests under which `list` must run here without a word of handing off.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

#include "rook_sandbox.hpp"

namespace rook_test {

namespace fs = std::filesystem;

struct PassThroughCase {
    const char* name;
    // Lays out the sandbox's manifest.
    void (*plant)(const Sandbox& sandbox);
    // Runs from the sandbox's home, where a relative install path would lead.
    bool from_home = false;
    friend void PrintTo(const PassThroughCase& c, std::ostream* out) { *out << c.name; }
};

class NoHandoff : public testing::TestWithParam<PassThroughCase> {};

}  // namespace rook_test
