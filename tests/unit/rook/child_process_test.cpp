#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "rook/child_process.hpp"
#include "rook_sandbox.hpp"

namespace {

namespace fs = std::filesystem;

// What the relay meets when the newer executable is gone or broken: it must hear
// why, not wait for a child that never existed.
TEST(ChildProcessSpawn, AProgramThatCannotStartIsAnError) {
    const rook_test::Sandbox sandbox;
    const fs::path missing = sandbox.home() / "missing";
    const fs::path no_interpreter = sandbox.home() / "no-interpreter";
    rook_test::write_file(no_interpreter, "#!/nonexistent/interpreter\n");
    fs::permissions(no_interpreter, fs::perms::owner_all);
    for (const fs::path& program : {missing, no_interpreter}) {
        EXPECT_FALSE(rook::ChildProcess::spawn(program, {}, {})) << program;
        EXPECT_FALSE(rook::spawn_detached(program, {})) << program;
    }
}

TEST(ChildProcessSpawn, WaitGivesTheChildsExitCode) {
    rook::Result<rook::ChildProcess> child =
        rook::ChildProcess::spawn("/bin/sh", {"-c", "exit 7"}, {});
    ASSERT_TRUE(child);
    EXPECT_EQ(child.value().wait_forwarding_termination(), 7);
}

}  // namespace
