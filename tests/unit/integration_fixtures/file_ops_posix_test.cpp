// Symbolic links, which Wine does not make and MinGW's library cannot create.
#include "handoff_integration/file_ops.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace handoff_integration {
namespace {

TEST(PathExists, DoesNotSeeADanglingLink) {
    const tempdir::TempDir dir = make_temp_dir();
    std::filesystem::create_symlink(dir.path() / "nowhere", dir.path() / "dangling");
    EXPECT_FALSE(path_exists(dir.path() / "dangling"));
}

}  // namespace
}  // namespace handoff_integration
