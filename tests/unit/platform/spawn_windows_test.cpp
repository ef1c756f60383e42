/*
 * Checks platform::spawn and the child control functions on Windows by starting a helper program
 * whose first argument picks what it does. The helper answers through its output and exit code,
 * and run() gathers both into a Finished. Most tests change one part of a SpawnRequest, such as a
 * stream, the environment or the directory, and compare the answer. Tests that must act while the
 * child lives call platform::spawn themselves and work on the Spawned it returns: they write to
 * its input, kill its group or reap its child.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "awkward_arguments.hpp"
#include "platform/child_control.hpp"
#include "platform/environment.hpp"
#include "platform/handle_windows.hpp"
#include "platform/process_exists.hpp"
#include "platform/spawn.hpp"
#include "windows_child.hpp"
#include "windows_child_fixture.hpp"

namespace {

using platform::StreamSource;
using windows_child::request;
using windows_child::run;

// Builds the text the helper prints for "args", each argument ended by a newline: {"a", "b"} gives
// "a\nb\n". An empty argument still shows, as an empty line.
std::string lines(const std::vector<std::string>& each) {
    std::string text;
    for (const std::string& line : each) {
        text += line + "\n";
    }
    return text;
}

TEST(Spawn, EveryArgumentReachesTheChildAsGivenThroughItsCRuntime) {
    // "args" only picks the helper's task and is not printed back, so the expected output starts
    // with the first awkward argument.
    std::vector<std::string> arguments{"args"};
    arguments.insert(arguments.end(), test_arguments::awkward.begin(), test_arguments::awkward.end());
    const windows_child::Finished finished = run(request(arguments));
    EXPECT_EQ(finished.output, lines(test_arguments::awkward));
    EXPECT_EQ(finished.end.exit_code, 0);
}

TEST(Spawn, GivesTheChildsExitCodeAndAFaultAsTheSignalForIt) {
    EXPECT_EQ(run(request({"exit", "3"})).end.exit_code, 3);
    EXPECT_EQ(run(request({"exit", "255"})).end.exit_code, 255);
    const platform::ChildEnd crashed = run(request({"crash", "8"})).end;
    // A ChildEnd holds either an exit code or a signal; a fault must leave the exit code empty, so
    // that it cannot be taken for an ordinary exit.
    EXPECT_FALSE(crashed.exit_code);
    EXPECT_EQ(crashed.signal, SIGSEGV);
}

TEST(Spawn, EachStreamIsInheritedTheNullDeviceOrAPipe) {
    // The helper prints one word each for input, output and error, in that order. The request
    // starts with input on the null device, which Windows counts as a character device ("char"),
    // and the other two on pipes. Changing error alone gives "char pipe char"; changing input
    // alone, below, gives "pipe pipe pipe".
    platform::SpawnRequest nulls = request({"streams"});
    nulls.error = StreamSource::null;
    EXPECT_EQ(run(nulls).output, "char pipe char\n");
    platform::SpawnRequest pipes = request({"streams"});
    pipes.input = StreamSource::piped;
    EXPECT_EQ(run(pipes).output, "pipe pipe pipe\n");
}

TEST(Spawn, AnInheritedStreamIsThisProcesssOwn) {
    platform::SpawnRequest inherited = request({"streams"});
    inherited.input = StreamSource::inherited;
    const HANDLE own = GetStdHandle(STD_INPUT_HANDLE);
    // GetStdHandle gives null when the process has no such stream and INVALID_HANDLE_VALUE when it
    // fails; neither may go to GetFileType.
    const DWORD type = own == nullptr || own == INVALID_HANDLE_VALUE ? FILE_TYPE_UNKNOWN
                                                                     : GetFileType(own);
    // The right answer depends on how the tests were launched: from a console, behind a pipe or
    // with a file as input. It is therefore worked out here and not fixed.
    const std::string expected = type == FILE_TYPE_PIPE   ? "pipe"
                                 : type == FILE_TYPE_CHAR ? "char"
                                 : type == FILE_TYPE_DISK ? "disk"
                                                          : "none";
    EXPECT_EQ(run(inherited).output, expected + " pipe pipe\n");
}

TEST(Spawn, APipedInputCarriesWhatIsWrittenUntilItIsClosed) {
    platform::SpawnRequest echo = request({"echo"});
    echo.input = StreamSource::piped;
    platform::SystemResult<platform::Spawned> started = platform::spawn(echo);
    ASSERT_TRUE(started) << started.error().message();
    // Asked while the child still waits for input, so its reading end must be open.
    EXPECT_TRUE(started->input.reader_stays());
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(started->input.native(), "hello", 5, &written, nullptr));
    // Closing the writing end is what gives the child its end of input. Without it the echo would
    // keep waiting for more and finish would not see it end.
    started->input.reset();
    EXPECT_EQ(windows_child::finish(*started).output, "hello");
}

TEST(Spawn, AnInputWhoseReaderHasEndedHasNoReaderStaying) {
    platform::SpawnRequest quick = request({"exit", "0"});
    quick.input = StreamSource::piped;
    platform::SystemResult<platform::Spawned> started = platform::spawn(quick);
    ASSERT_TRUE(started) << started.error().message();
    // The child has to be over before the question below; while it runs it may still hold its
    // reading end.
    windows_child::finish(*started);
    EXPECT_FALSE(started->input.reader_stays());
}

// An inheritable handle of this process that the request does not name stays here.
TEST(Spawn, HandsDownNoHandleButTheStandardStreams) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const platform::windows::UniqueHandle event(CreateEventW(&inheritable, TRUE, FALSE, nullptr));
    ASSERT_TRUE(event);
    char value[32];
    // An inherited handle has the same value in the child as in its parent, so the number can be
    // handed over as hexadecimal text for the helper to look up.
    std::snprintf(value, sizeof value, "%llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(event.get())));
    EXPECT_EQ(run(request({"handle", value})).output, "closed\n");
}

TEST(Spawn, TheChildGetsTheEnvironmentAskedForOrThisProcesssOwn) {
    platform::SpawnRequest given = request({"env", "ROOK_GIVEN"});
    // The value holds a space, a second "=" and a non-ASCII letter: only the first "=" separates
    // name from value, and the rest must arrive unchanged.
    given.environment = std::vector<std::string>{"ROOK_GIVEN=caf\xc3\xa9 =x", "OTHER=1"};
    EXPECT_EQ(run(given).output, "caf\xc3\xa9 =x\n");

    platform::set_variable("ROOK_OWN", "\xe2\x82\xac");
    // This request names no environment, so the child gets this process's as it stands at the
    // spawn, including the variable set just before.
    EXPECT_EQ(run(request({"env", "ROOK_OWN"})).output, "\xe2\x82\xac\n");
    const std::vector<std::string> without = platform::environment_with({"rook_own"}, {});
    EXPECT_EQ(std::count(without.begin(), without.end(), "ROOK_OWN=\xe2\x82\xac"), 0)
        << "names are matched without regard to case";
    // Ends the change to the shared process environment, and the next run shows that a removal
    // reaches children as well.
    platform::unset_variable("ROOK_OWN");
    EXPECT_EQ(run(request({"env", "ROOK_OWN"})).output, "<unset>\n");
}

TEST(Spawn, TheChildStartsInTheWorkingDirectoryAsked) {
    const windows_child::TemporaryDirectory directory;
    ASSERT_FALSE(directory.path().empty());
    platform::SpawnRequest in_directory = request({"cwd"});
    in_directory.working_directory = directory.path();
    std::string output = run(in_directory).output;
    // pop_back on an empty string is undefined, so the test stops here when the child printed
    // nothing. What pop_back takes off is the newline after the path.
    ASSERT_FALSE(output.empty());
    output.pop_back();
    // Windows can spell one directory in several ways, such as short and long names, so the two
    // are compared as file system objects and not as text.
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::u8path(output), directory.path()))
        << output;
}

// Directory names that a command line, a code page or a shell would mangle: the
// program is copied into one, started from there with it as its working directory.
struct AwkwardDirectory {
    // Names the test, where GoogleTest takes only letters, digits and underscores; the awkward
    // text itself stays in `name`, as UTF-8.
    const char* label;
    const char* name;
};

class SpawnFromAwkwardDirectory : public ::testing::TestWithParam<AwkwardDirectory> {};

TEST_P(SpawnFromAwkwardDirectory, StartsTheProgramThereWithItsArgumentsAndDirectory) {
    const windows_child::TemporaryDirectory scratch;
    ASSERT_FALSE(scratch.path().empty());
    const std::string name = GetParam().name;
    // Going through std::u8string makes the path read the bytes as UTF-8. A plain std::string
    // would be read in the active code page and could name another directory.
    const std::filesystem::path directory =
        scratch.path() / std::filesystem::path(std::u8string(name.begin(), name.end()));
    std::filesystem::create_directory(directory);
    // The file name has a space too, so the program's path needs quoting in every case, even where
    // the directory name has none.
    const std::filesystem::path copy = directory / "child program.exe";
    std::filesystem::copy_file(windows_child::helper(), copy);

    platform::SpawnRequest started = request({"args", name, "two words"});
    started.program = copy;
    // The directory name also travels as an argument, so the same text is tried both in the
    // program's path and on the command line.
    EXPECT_EQ(run(started).output, lines({name, "two words"}));

    // The request is reused: the program is still the copy, and only its task and working
    // directory change.
    started.arguments = {"cwd"};
    started.working_directory = directory;
    std::string output = run(started).output;
    ASSERT_FALSE(output.empty());
    output.pop_back();
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::u8path(output), directory)) << output;
}

INSTANTIATE_TEST_SUITE_P(Names, SpawnFromAwkwardDirectory,
                         ::testing::Values(
                             AwkwardDirectory{"space", "two words"},
                             AwkwardDirectory{"accent_and_emoji", "caf\xc3\xa9 \xf0\x9f\x90\xa6"},
                             AwkwardDirectory{"percent_variable", "%PATH%"},
                             AwkwardDirectory{"shell_operators", "^&()"},
                             AwkwardDirectory{"separators", "semi;colon,comma"},
                             AwkwardDirectory{"apostrophe", "it's"},
                             AwkwardDirectory{"ideographs", "\xe6\x97\xa5\xe6\x9c\xac"}),
                         [](const ::testing::TestParamInfo<AwkwardDirectory>& info) {
                             return std::string(info.param.label);
                         });

// As setsid leaves a process group, a new session that a member of a group starts
// leaves the group's job: ending the group leaves it running.
TEST(Spawn, ANewSessionStartedInAGroupOutlivesTheGroup) {
    const windows_child::TemporaryDirectory directory;
    const std::filesystem::path pid_file = directory.path() / "pid";
    platform::SpawnRequest starter;
    starter.program = platform_test::test_child_program();
    starter.arguments = {"detach", pid_file.string()};
    starter.grouping = platform::Grouping::own_group;
    platform::SystemResult<platform::Spawned> started = platform::spawn(starter);
    ASSERT_TRUE(started) << started.error().message();
    DWORD pid = 0;
    // Looks up to 400 times, 50 ms apart, so for about 20 seconds. While the file is missing the
    // read fails and pid stays 0, which keeps the loop going.
    for (int look = 0; look < 400 && pid == 0; ++look) {
        Sleep(50);
        std::ifstream(pid_file) >> pid;
    }
    ASSERT_NE(pid, 0u) << "the member of the group told no new session";
    // Taken before the group is killed, while the pid surely still names the new session's
    // process.
    const platform_test::Stray detached(pid);
    ASSERT_TRUE(detached);
    started->group.kill();
    // 137 shows that the kill did reach the starter; otherwise the survival checked next would
    // prove nothing.
    EXPECT_EQ(platform::reap(started->child).exit_code, 137);
    EXPECT_FALSE(detached.ends_within(500)) << "the new session ended with the group";
}

TEST(Spawn, AProgramThatCannotBeStartedIsAnErrorNamingIt) {
    const windows_child::TemporaryDirectory directory;
    platform::SpawnRequest missing = request({});
    missing.program = directory.path() / "no-such-program.exe";
    const platform::SystemResult<platform::Spawned> started = platform::spawn(missing);
    ASSERT_FALSE(started);
    // The error has to carry the failed operation, the program's path and the Windows error code,
    // enough for a message that names the culprit.
    EXPECT_EQ(started.error().operation, "start");
    EXPECT_EQ(started.error().object, missing.program);
    EXPECT_EQ(started.error().code.value(), ERROR_FILE_NOT_FOUND);

    platform::SpawnRequest nowhere = request({"cwd"});
    nowhere.working_directory = directory.path() / "gone";
    EXPECT_FALSE(platform::spawn(nowhere));
    // The length is given because a string built from the bare literal would stop at the NUL and
    // hold just "a". A Windows command line ends at its first NUL, so such an argument cannot be
    // passed whole and the spawn must fail.
    platform::SpawnRequest nul = request({std::string("a\0b", 3)});
    EXPECT_FALSE(platform::spawn(nul));
}

TEST(ChildControl, AKilledChildIsReapedOnceAndItsIdIsLetGo) {
    platform::SystemResult<platform::Spawned> started = platform::spawn(request({"sleep"}));
    ASSERT_TRUE(started) << started.error().message();
    platform::ChildHandle& child = started->child;
    const platform::ProcessId pid = child.pid();
    EXPECT_TRUE(platform::process_exists(pid));
    // Three answers are told apart: a result without an end while the child runs, as here, an end
    // once it is over, and an error when the child was already reaped.
    const auto running = platform::reap_if_ended(child);
    ASSERT_TRUE(running);
    EXPECT_FALSE(running.value());
    platform::kill_child(child);
    // Even after the kill no signal is reported; a killed child shows only as exit code 137 when
    // it is reaped.
    EXPECT_EQ(platform::ending_signal(child), std::nullopt);
    const platform::ChildEnd end = platform::reap(child);
    EXPECT_EQ(end.exit_code, 137);
    // Reaping empties the handle, which is why the second attempt below gets an error and not the
    // same end again.
    EXPECT_FALSE(child);
    EXPECT_FALSE(platform::reap_if_ended(child)) << "reaping twice";
    EXPECT_FALSE(platform::process_exists(0));
}

TEST(ChildControl, AskingAChildToEndEndsIt) {
    platform::SystemResult<platform::Spawned> started = platform::spawn(request({"sleep"}));
    ASSERT_TRUE(started) << started.error().message();
    platform::ask_child_to_end(started->child);
    // 143 is 128 + 15, the shell's number for SIGTERM, so being asked to end stays distinct from
    // the 137 of a kill. Unlike ProcessHandle::ask_to_end, which is refused on Windows, this
    // request does end the child.
    EXPECT_EQ(platform::reap(started->child).exit_code, 143);
}

}  // namespace
