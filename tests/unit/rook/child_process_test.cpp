#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "rook/child_process.hpp"
#include "rook_children.hpp"
#include "rook_sandbox.hpp"

namespace {

namespace fs = std::filesystem;

// What the relay meets when the newer executable is gone: it must hear why, not wait
// for a child that never existed. Said with the system's own error, not only in words.
TEST(ChildProcessSpawn, AMissingProgramIsAnError) {
    const rook_test::Sandbox sandbox;
    const fs::path missing = sandbox.home() / "missing";
    const rook::Result<rook::ChildProcess> relayed = rook::ChildProcess::spawn(missing, {}, {});
    ASSERT_FALSE(relayed);
    EXPECT_EQ(relayed.error().code, std::errc::no_such_file_or_directory)
        << relayed.error().code.message();
    const auto detached = rook::spawn_detached(missing, {});
    ASSERT_FALSE(detached);
    EXPECT_EQ(detached.error().code, std::errc::no_such_file_or_directory)
        << detached.error().code.message();
}

TEST(ChildProcessWait, GivesTheChildsExitCode) {
    const rook_test::Program exits = rook_test::exits_with(7);
    rook::Result<rook::ChildProcess> child =
        rook::ChildProcess::spawn(exits.path, exits.arguments, {});
    ASSERT_TRUE(child);
    EXPECT_EQ(child.value().wait_forwarding_termination(), 7);
}

}  // namespace
