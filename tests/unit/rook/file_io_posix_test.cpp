// Writing a file into place when the file system says no: the failure is reported,
// with its cause, and the file keeps its old content with no temporary left beside it.
// A limit on a file's size and a name too long for NAME_MAX, as POSIX systems have.
#include <gtest/gtest.h>

#include <limits.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "rook/file_io.hpp"
#include "rook_sandbox.hpp"

namespace {

namespace fs = std::filesystem;

// Exit codes of the writing child.
constexpr int reported_failure = 0;
constexpr int reported_success = 1;
constexpr int failure_without_cause = 2;

// Writes `content` to `path` in a child whose files may not grow beyond `limit`
// bytes, so the write is cut short as on a full disk; gives the child's wait status.
// Forked, not spawned: the child runs this program's own writing code under the limit.
int write_under_size_limit(const fs::path& path, const std::string& content, rlim_t limit) {
    const pid_t child = ::fork();
    if (child == 0) {
        // A write that never gives up ends here instead of hanging the test.
        ::alarm(10);
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit cap{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &cap) != 0) {
            ::_exit(failure_without_cause);
        }
        const rook::Status written = rook::write_file_atomically(path, content);
        if (written) {
            ::_exit(reported_success);
        }
        const bool names_cause =
            written.error().message.find("File too large") != std::string::npos;
        ::_exit(names_cause ? reported_failure : failure_without_cause);
    }
    int status = -1;
    if (child > 0) {
        ::waitpid(child, &status, 0);
    }
    return status;
}

std::size_t entries_in(const fs::path& dir) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(WriteFileAtomically, AWriteCutShortFailsAndKeepsTheOldContent) {
    const rook_test::Sandbox sandbox;
    const fs::path dir = sandbox.home() / "records";
    fs::create_directories(dir);
    const fs::path target = dir / "info.json";
    rook_test::write_file(target, "old");

    const int status = write_under_size_limit(target, std::string(10000, 'x'), 4096);
    ASSERT_TRUE(WIFEXITED(status)) << "the writer did not return; wait status " << status;
    EXPECT_EQ(WEXITSTATUS(status), reported_failure)
        << "1: a cut-short write was reported as success; 2: its cause was not named";
    EXPECT_TRUE(rook_test::read_file(target) == "old") << "the target lost its old content";
    EXPECT_EQ(entries_in(dir), 1U) << "a temporary was left behind";
}

// The temporary's name is longer than the target's, so it can be refused when the
// target's is not.
TEST(WriteFileAtomically, ATemporaryThatCannotBeCreatedIsReportedWithItsCause) {
    const rook_test::Sandbox sandbox;
    const fs::path dir = sandbox.home() / "records";
    fs::create_directories(dir);
    const fs::path target = dir / std::string(NAME_MAX - 8, 'n');

    const rook::Status written = rook::write_file_atomically(target, "content");
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().message.find("cannot create"), std::string::npos)
        << written.error().message;
    EXPECT_NE(written.error().message.find("File name too long"), std::string::npos)
        << written.error().message;
    EXPECT_EQ(entries_in(dir), 0U);
}

}  // namespace
