/*
 * Checks how process::run starts a program: the error it returns when the start fails, the
 * environment the child gets, and the directory, descriptors, group and signal state it begins
 * with. The parameterised suite hands failing commands to process::run directly, while the other
 * tests go through run_to_end and compare what the child wrote to standard output. Several tests
 * first change this process's own descriptors or signal state, so that anything passed on would
 * show in that output.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>

#include "child_program.hpp"
#include "support/support.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using process_test::child;
using process_test::run_to_end;

struct Failure {
    const char* name;
    // Builds the command when the test runs, because the temporary directory does not exist yet
    // when the parameter list is made.
    std::function<process::Command(const fs::path& dir)> command;
    int error_number;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const Failure& param, std::ostream* out) {
    *out << param.name;
}

class ProcessStartFailure : public testing::TestWithParam<Failure> {
protected:
    void SetUp() override {
        // The stream is a temporary, so the file is closed and written out by the end of this
        // statement. Mode 0644 has no execute bit at all, which makes exec fail with EACCES even
        // for root.
        std::ofstream(dir_.path() / "plain.txt") << "echo not a program\n";
        fs::permissions(dir_.path() / "plain.txt", fs::perms(0644));
    }
    tempdir::TempDir dir_ = process_test::make_temp_dir();
};

TEST_P(ProcessStartFailure, IsAnErrorNamingTheProgramNotAnExitCode) {
    // Kept in a variable because the error's object is compared with this command's program below.
    const process::Command command = GetParam().command(dir_.path());
    auto outcome = process::run(command);
    ASSERT_FALSE(outcome);
    const platform::SystemError& error = outcome.error();
    EXPECT_EQ(error.code.value(), GetParam().error_number);
    EXPECT_EQ(error.object, command.program);
    EXPECT_NE(error.message().find(std::strerror(GetParam().error_number)), std::string::npos)
        << error.message();
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ProcessStartFailure,
    testing::Values(Failure{"missing_program",
                            [](const fs::path& dir) {
                                return process::Command{dir / "absent", {}, {}, {}, {}, {}};
                            },
                            ENOENT},
                    Failure{"not_executable",
                            [](const fs::path& dir) {
                                return process::Command{dir / "plain.txt", {}, {}, {}, {}, {}};
                            },
                            EACCES},
                    Failure{"directory",
                            [](const fs::path& dir) {
                                // The directory exists and can be searched, but exec accepts only
                                // regular files and answers EACCES.
                                return process::Command{dir, {}, {}, {}, {}, {}};
                            },
                            EACCES},
                    Failure{"variable_name_with_equals",
                            [](const fs::path&) {
                                // Passed on unchecked, the entry would read "A=B=c", which a child
                                // takes as variable A with value "B=c".
                                return child({"exit", "0"}).set_env("A=B", "c");
                            },
                            EINVAL},
                    Failure{"argument_with_nul",
                            [](const fs::path&) {
                                // The explicit length 3 keeps the NUL and the x; without it the
                                // string would end at "0". An exec argument also ends at its first
                                // NUL, so an unchecked child would see plain "0" and exit
                                // successfully.
                                return child({"exit", std::string("0\0x", 3)});
                            },
                            EINVAL}),
    [](const auto& info) { return info.param.name; });

using support::lines_of;

TEST(ProcessEnvironment, AddsAndReplacesVariablesAndKeepsTheRest) {
    const char* path = getenv("PATH");
    // Without an inherited PATH the test would show adding, not replacing.
    ASSERT_NE(path, nullptr);
    process::Command command = child({"env"});
    command.set_env("ROOK_PROCESS_TEST_ADDED", "added")
        .set_env("PATH", "/first")
        .set_env("PATH", "/replaced");
    auto lines = lines_of(run_to_end(command).standard_output);

    // Searching backwards from position 0 can match only at the start of a line, so this counts
    // lines that begin with the prefix.
    auto count = [&](const std::string& prefix) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    };
    // One line in total, and that one "/replaced", shows that neither the inherited value nor
    // "/first" stayed behind as a duplicate.
    EXPECT_EQ(count("PATH="), 1);
    EXPECT_EQ(count("PATH=/replaced"), 1);
    EXPECT_EQ(count("ROOK_PROCESS_TEST_ADDED=added"), 1);
    // Everything else this process has reaches the child unchanged.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::string(*entry).rfind("PATH=", 0) != 0) {
            EXPECT_EQ(std::count(lines.begin(), lines.end(), *entry), 1) << *entry;
        }
    }
}

TEST(ProcessEnvironment, RemovesNamedVariablesBeforeAddingAny) {
    ASSERT_NE(getenv("PATH"), nullptr);
    ASSERT_NE(getenv("HOME"), nullptr);
    process::Command command = child({"env"});
    // HOME is both removed and set: the inherited entry must go and the new one must survive,
    // while PATH, only removed, must be absent.
    command.unset_env("PATH").unset_env("HOME").set_env("HOME", "/set-again");
    auto lines = lines_of(run_to_end(command).standard_output);
    auto starting = [&](const std::string& prefix) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    };
    EXPECT_EQ(starting("PATH="), 0);
    EXPECT_EQ(starting("HOME="), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "HOME=/set-again"), 1);
}

TEST(ProcessChildState, StartsInTheWorkingDirectoryGiven) {
    process::Command command{"/bin/pwd", {}, {}, std::chrono::seconds(60), {}, {}};
    // The root prints as "/" on any system, whereas a temporary directory's path could come back
    // with symbolic links resolved.
    command.working_directory = "/";
    EXPECT_EQ(run_to_end(command).standard_output, "/\n");
}

TEST(ProcessChildState, InheritsNoDescriptorBeyondTheStandardThree) {
    // As a calling shell would leave them: open, and not closed on exec.
    int leaked = dup(STDERR_FILENO);
    ASSERT_GE(leaked, 0);
    // F_DUPFD picks the lowest free number from 200 up, so closing just the low descriptors would
    // not pass. It fails where the descriptor limit is too low, and the test then relies on the
    // first duplicate alone.
    int high = fcntl(leaked, F_DUPFD, 200);
    process::RunResult result = run_to_end(child({"descriptors"}));
    close(leaked);
    if (high >= 0) {
        close(high);
    }
    EXPECT_EQ(result.standard_output, "0,1,2");
}

// Blocks signals in the calling thread and ignores one process-wide, as a harness
// would, for the lifetime of the guard.
class HostileSignalState {
public:
    // Blocked and ignored signals both survive exec, so a runner that resets nothing would hand
    // them to the child.
    HostileSignalState() {
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGINT);
        sigaddset(&blocked, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &blocked, &old_mask_);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGUSR1, &ignore, &old_usr1_);
    }
    ~HostileSignalState() {
        sigaction(SIGUSR1, &old_usr1_, nullptr);
        pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
    }

private:
    // Filled by the constructor and put back by the destructor. The mask belongs to one thread, so
    // the guard must end on the thread that made it.
    sigset_t old_mask_{};
    struct sigaction old_usr1_ {};
};

TEST(ProcessChildState, EmptyInputOwnGroupAndCleanSignalState) {
    HostileSignalState hostile;
    process::RunResult result = run_to_end(child({"report"}));
    EXPECT_EQ(result.standard_output, "input=0 own_group=1 blocked= ignored=");
}

}  // namespace
