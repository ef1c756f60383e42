/*
 * Checks that copying an executable carries over its bytes and mode, replaces what was there, and
 * reports failures as values without leaving debris. The fixture supplies a small source file and
 * two temporary directories, so that the target directory can be listed and must hold exactly the
 * expected entries. A separate test copies the real helper program and runs the copies from
 * several threads at once.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "child_program.hpp"
#include "support/support.hpp"

namespace {

namespace fs = std::filesystem;

using support::entries_of;
using support::read_file;

// The mask drops the file type, so a regular file's 0100750 becomes 0750. The struct starts
// zeroed, so a file that stat cannot read gives 0, which matches no expected mode.
mode_t mode_of(const fs::path& file) {
    struct stat info {};
    stat(file.c_str(), &info);
    return info.st_mode & 07777;
}

class ProcessCopyExecutable : public testing::Test {
protected:
    void SetUp() override {
        // The explicit length of 11 keeps the NUL and the 0xff byte, where a plain C string would
        // stop after nine characters. The temporary stream closes at the end of the statement, so
        // the bytes are on file before the mode is set.
        std::ofstream(source_, std::ios::binary) << std::string("#!/bin/sh\0\xff", 11);
        fs::permissions(source_, fs::perms(0750));
    }
    tempdir::TempDir from_ = process_test::make_temp_dir();
    tempdir::TempDir to_ = process_test::make_temp_dir();
    // Built from from_, so it must stay declared after it: members are initialized in declaration
    // order.
    fs::path source_ = from_.path() / "program";
};

TEST_F(ProcessCopyExecutable, CopiesBytesAndPermissions) {
    ASSERT_TRUE(process::copy_executable(source_, to_.path() / "copy"));
    EXPECT_EQ(read_file(to_.path() / "copy"), read_file(source_));
    EXPECT_EQ(mode_of(to_.path() / "copy"), 0750u);
}

TEST_F(ProcessCopyExecutable, ReplacesAnExistingFileAndLeavesNothingElse) {
    // The old content is 24 bytes against the source's 11, so overwriting without truncation would
    // leave a visible tail. Mode 0444 also means that an ordinary user could not simply open the
    // old file for writing.
    std::ofstream(to_.path() / "copy") << "older and longer content";
    fs::permissions(to_.path() / "copy", fs::perms(0444));
    ASSERT_TRUE(process::copy_executable(source_, to_.path() / "copy"));
    EXPECT_EQ(read_file(to_.path() / "copy"), read_file(source_));
    EXPECT_EQ(mode_of(to_.path() / "copy"), 0750u);
    EXPECT_EQ(entries_of(to_.path()), std::set<std::string>{"copy"});
}

TEST_F(ProcessCopyExecutable, FailuresAreErrorValuesNamingTheFileAndLeaveNothing) {
    // The error must name the path at fault: the source when it is absent or a directory, the
    // target when its parent directory is missing. In the first and third cases the target could
    // have been created, so the empty-directory check at the end matters most for them.
    const struct {
        fs::path from;
        fs::path to;
        std::errc expected;
        fs::path named;
    } failures[] = {
        {from_.path() / "absent", to_.path() / "copy", std::errc::no_such_file_or_directory,
         from_.path() / "absent"},
        {source_, to_.path() / "absent" / "copy", std::errc::no_such_file_or_directory,
         to_.path() / "absent" / "copy"},
        {from_.path(), to_.path() / "copy", std::errc::is_a_directory, from_.path()},
    };
    for (const auto& failure : failures) {
        const platform::SystemResult<void> copied =
            process::copy_executable(failure.from, failure.to);
        ASSERT_FALSE(copied) << failure.from;
        EXPECT_EQ(copied.error().code, failure.expected) << failure.from;
        EXPECT_EQ(copied.error().object, failure.named);
    }
    EXPECT_TRUE(entries_of(to_.path()).empty());
}

// Each thread copies the helper and runs its copy at once, while the others spawn:
// a child spawned while a copy is open for writing would make that run fail with
// ETXTBSY.
TEST(ProcessCopyAndRun, FreshCopiesRunWhileOtherThreadsSpawn) {
    constexpr int threads = 8;
    constexpr int runs_per_thread = 8;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([] {
            for (int i = 0; i < runs_per_thread; ++i) {
                tempdir::TempDir dir = process_test::make_temp_dir();
                fs::path copy = dir.path() / "child";
                // A failed ASSERT returns from the lambda only, so it ends this thread's remaining
                // rounds while the other threads carry on.
                ASSERT_TRUE(process::copy_executable(process_test::child_program, copy));
                process::Command command = process_test::child({"exit", "7"});
                // Keeps the helper's arguments and time limit but runs the fresh copy, so exit
                // code 7 proves that the copy itself executed.
                command.program = copy;
                process::RunResult result = process_test::run_to_end(command);
                EXPECT_EQ(result.exit_code, 7);
            }
        });
    }
    // Every thread must be joined before the vector goes, since destroying a joinable std::thread
    // terminates the program.
    for (std::thread& worker : workers) {
        worker.join();
    }
}

}  // namespace
