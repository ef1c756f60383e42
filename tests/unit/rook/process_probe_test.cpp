/*
 * Checks the questions rook asks about processes: whether a number can name one process, whether
 * that process still runs, what its command line is, and whether that line belongs to the wrapper
 * loop of a given agent. Real processes serve as samples, namely this test itself and a child that
 * ends quickly. The wrapper is recognised from its arguments alone, so the last test fixes the
 * arguments that rook itself builds for it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <limits>

#include "platform/child_control.hpp"
#include "platform/spawn.hpp"
#include "platform/this_process.hpp"
#include "rook/process_probe.hpp"
#include "rook/psyche_wrapper.hpp"
#include "rook_children.hpp"

namespace {

// The largest is the system's: INT_MAX where a pid is a pid_t, the largest DWORD on
// Windows.
TEST(AsProcessId, KeepsOnlyValuesThatNameOneProcess) {
    constexpr auto largest = std::numeric_limits<platform::ProcessId>::max();
    EXPECT_EQ(rook::as_process_id(1), platform::ProcessId{1});
    EXPECT_EQ(rook::as_process_id(largest), largest);
    EXPECT_FALSE(rook::as_process_id(0));
    EXPECT_FALSE(rook::as_process_id(-1));
    // The sum is formed in 64 bits. Narrowed to a 32-bit pid before the check, 2147483648 would
    // wrap to a negative number.
    EXPECT_FALSE(rook::as_process_id(std::int64_t{largest} + 1));
    // Cut to its low 32 bits this value is -1, so the range has to be checked before converting.
    EXPECT_FALSE(rook::as_process_id(std::numeric_limits<std::int64_t>::max()));
}

TEST(IsRunning, ThisProcessRunsAndImpossiblePidsDoNot) {
    EXPECT_TRUE(rook::is_running(platform::this_process_id()));
    // For kill, pid 0 means the caller's process group and -1 every process it may signal, so a
    // bare kill(pid, 0) would succeed for both. They have to be turned away first.
    EXPECT_FALSE(rook::is_running(0));
    EXPECT_FALSE(rook::is_running(-1));
    EXPECT_FALSE(rook::is_running(INT_MAX));
}

// An ended child that nobody reaped yet still exists for the system (kill(pid, 0)
// answers; on Windows the process object stays while a handle is open).
TEST(IsRunning, AnUnreapedZombieHasEnded) {
    const rook_test::Program quick = rook_test::quick_exit();
    platform::SpawnRequest request;
    request.program = quick.path;
    request.arguments = quick.arguments;
    platform::SystemResult<platform::Spawned> started = platform::spawn(request);
    ASSERT_TRUE(started);
    platform::ChildHandle& child = started->child;
    // From here until reap the child is a zombie, which is the state under test. Reaping first
    // would free the pid and test a process that is simply gone.
    platform::ending_signal(child);
    EXPECT_FALSE(rook::is_running(child.pid()));
    platform::reap(child);
}

TEST(CommandLineOf, ReadsThisProcessAndNothingForAnEndedOne) {
    const std::vector<std::string> own = rook::command_line_of(platform::this_process_id());
    ASSERT_FALSE(own.empty());
    // The first argument is the path of the test binary, so renaming the binary breaks this check.
    EXPECT_NE(own.front().find("rook_unit_test"), std::string::npos) << own.front();
    EXPECT_TRUE(rook::command_line_of(INT_MAX).empty());
}

struct CommandLineCase {
    const char* name;
    std::vector<std::string> command_line;
    bool is_wrapper;
    friend void PrintTo(const CommandLineCase& c, std::ostream* out) { *out << c.name; }
};

class WrapperIdentity : public testing::TestWithParam<CommandLineCase> {};

// Every case is asked about the agent quarry, so the flag says whether the line is the loop of
// that agent and not of just some agent.
TEST_P(WrapperIdentity, RecognisesOnlyTheLoopOfThatAgent) {
    EXPECT_EQ(rook::is_wrapper_command_line(GetParam().command_line, "quarry"),
              GetParam().is_wrapper);
}

// The legacy line has one argument fewer at the end and must still match. quarry2 shows that the
// id is compared whole and not as a prefix, and id_elsewhere that the command and the id must be
// separate arguments, not words within one.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, WrapperIdentity,
    testing::Values(
        CommandLineCase{
            "own_loop", {"/x/rook.exe", "_psyche-wrapper", "quarry", "480", "1", "q", "0"}, true},
        CommandLineCase{
            "legacy_loop", {"rook", "_psyche-wrapper", "quarry", "480", "30", "q"}, true},
        CommandLineCase{
            "other_agent", {"rook", "_psyche-wrapper", "quarry2", "480", "1", "q"}, false},
        CommandLineCase{"other_command", {"rook", "poll", "quarry"}, false},
        CommandLineCase{"id_elsewhere", {"sleep", "_psyche-wrapper quarry"}, false},
        CommandLineCase{"empty", {}, false}),
    [](const testing::TestParamInfo<CommandLineCase>& info) { return info.param.name; });

TEST(WrapperArguments, AreWhatTheGrammarOfTheLoopTakes) {
    // The numbers become decimal text and true becomes "1". The program's path is not included:
    // with it in front, the six arguments have the shape of the own_loop case above.
    const rook::WrapperRequest request{"quarry", 480, 30, "quarry-session", true};
    EXPECT_EQ(rook::wrapper_arguments(request),
              (std::vector<std::string>{"_psyche-wrapper", "quarry", "480", "30", "quarry-session",
                                        "1"}));
}

}  // namespace
