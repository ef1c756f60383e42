// What only POSIX systems give a child: a script's interpreter line, signals that
// end it, and the signal state it starts with.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "rook/child_process.hpp"
#include "rook_sandbox.hpp"

namespace {

namespace fs = std::filesystem;

// A newer executable that is a script whose interpreter is gone: the relay must hear
// why, not wait for a child that never existed.
TEST(ChildProcessSpawn, AScriptWhoseInterpreterIsMissingIsAnError) {
    const rook_test::Sandbox sandbox;
    const fs::path no_interpreter = sandbox.home() / "no-interpreter";
    rook_test::write_file(no_interpreter, "#!/nonexistent/interpreter\n");
    fs::permissions(no_interpreter, fs::perms::owner_all);
    // Both say why with the system's own error, not only in words.
    const rook::Result<rook::ChildProcess> relayed =
        rook::ChildProcess::spawn(no_interpreter, {}, {});
    ASSERT_FALSE(relayed);
    EXPECT_EQ(relayed.error().code, std::errc::no_such_file_or_directory);
    const auto detached = rook::spawn_detached(no_interpreter, {});
    ASSERT_FALSE(detached);
    EXPECT_EQ(detached.error().code, std::errc::no_such_file_or_directory);
}

struct Ending {
    const char* name;
    const char* script;
    int exit_code;
};

void PrintTo(const Ending& param, std::ostream* out) {
    *out << param.name;
}

class ChildProcessEnding : public testing::TestWithParam<Ending> {};

// A child that a signal ended reports as a shell does: 128 plus the signal.
TEST_P(ChildProcessEnding, WaitGivesTheChildsExitCodeOrItsSignalAsAShellDoes) {
    rook::Result<rook::ChildProcess> child =
        rook::ChildProcess::spawn("/bin/sh", {"-c", GetParam().script}, {});
    ASSERT_TRUE(child);
    EXPECT_EQ(child.value().wait_forwarding_termination(), GetParam().exit_code);
}

INSTANTIATE_TEST_SUITE_P(Children, ChildProcessEnding,
                         testing::Values(Ending{"exits_with_7", "exit 7", 7},
                                         Ending{"ended_by_sigkill", "kill -KILL $$",
                                                128 + SIGKILL}),
                         [](const auto& info) { return std::string(info.param.name); });

// The signal state this process was started with, and any it blocks, is not passed on:
// a child starts with SIGPIPE at its default and nothing blocked. Read from the
// child's own status, where the system shows it.
class InheritedSignalState : public testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists("/proc/self/status")) {
            GTEST_SKIP() << "the system shows no process status to read the signal state from";
        }
        saved_pipe_ = std::signal(SIGPIPE, SIG_IGN);
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGUSR1);
        pthread_sigmask(SIG_BLOCK, &blocked, &saved_mask_);
    }
    void TearDown() override {
        if (saved_pipe_ != SIG_ERR) {
            std::signal(SIGPIPE, saved_pipe_);
            pthread_sigmask(SIG_SETMASK, &saved_mask_, nullptr);
        }
    }

    // The child's SigIgn and SigBlk lines, written where the script says.
    static std::string script_for(const fs::path& out) {
        return "grep -E '^Sig(Ign|Blk):' /proc/self/status > '" + out.string() + "'";
    }

    static void expect_clean(const std::string& status) {
        EXPECT_NE(status.find("SigBlk:\t0000000000000000"), std::string::npos) << status;
        const std::size_t ignored = status.find("SigIgn:\t");
        ASSERT_NE(ignored, std::string::npos) << status;
        const unsigned long long mask = std::stoull(status.substr(ignored + 8, 16), nullptr, 16);
        EXPECT_EQ(mask & (1ULL << (SIGPIPE - 1)), 0U) << status;
    }

private:
    void (*saved_pipe_)(int) = SIG_ERR;
    sigset_t saved_mask_{};
};

TEST_F(InheritedSignalState, ARelayedChildStartsWithTheDefaults) {
    const rook_test::Sandbox sandbox;
    const fs::path out = sandbox.home() / "status";
    rook::Result<rook::ChildProcess> child =
        rook::ChildProcess::spawn("/bin/sh", {"-c", script_for(out)}, {});
    ASSERT_TRUE(child);
    ASSERT_EQ(child.value().wait_forwarding_termination(), 0);
    expect_clean(rook_test::read_file(out));
}

TEST_F(InheritedSignalState, ADetachedLoopStartsWithTheDefaultsAndNoneOfOurStandardInput) {
    const rook_test::Sandbox sandbox;
    const fs::path out = sandbox.home() / "status";
    // Our standard input is a pipe for the while, so that keeping it shows.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const int saved_input = ::dup(STDIN_FILENO);
    ASSERT_GE(saved_input, 0);
    ::dup2(ends[0], STDIN_FILENO);
    const rook::Result<pid_t> loop = rook::spawn_detached(
        "/bin/sh",
        {"-c", script_for(out) + " && readlink /proc/self/fd/0 >> '" + out.string() + "'"});
    ::dup2(saved_input, STDIN_FILENO);
    for (const int fd : {saved_input, ends[0], ends[1]}) {
        ::close(fd);
    }
    ASSERT_TRUE(loop);
    int status = 0;
    ASSERT_EQ(::waitpid(loop.value(), &status, 0), loop.value());
    const std::string text = rook_test::read_file(out);
    expect_clean(text);
    EXPECT_NE(text.find("/dev/null"), std::string::npos) << text;
}

}  // namespace
