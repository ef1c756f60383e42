#include <gtest/gtest.h>

#include <filesystem>

#include "rook/file_io.hpp"
#include "rook_sandbox.hpp"

namespace {

namespace fs = std::filesystem;

// A file where the directory should be is no directory made: the perches and the
// archive of delivered messages go inside what this gives.
TEST(CreatePrivateDirectories, AFileStandingInTheWayIsAnError) {
    const rook_test::Sandbox sandbox;
    const fs::path taken = sandbox.home() / "perch";
    rook_test::write_file(taken, "a file");
    EXPECT_FALSE(rook::create_private_directories(taken));
    EXPECT_FALSE(rook::create_private_directories(taken / "inbox"));
    EXPECT_EQ(rook_test::read_file(taken), "a file");
}

}  // namespace
