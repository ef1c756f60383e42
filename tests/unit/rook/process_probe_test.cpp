#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdint>

#include "platform/spawn.hpp"
#include "rook/process_probe.hpp"
#include "rook/psyche_wrapper.hpp"

extern char** environ;

namespace {

TEST(AsProcessId, KeepsOnlyValuesThatNameOneProcess) {
    EXPECT_EQ(rook::as_process_id(1), 1);
    EXPECT_EQ(rook::as_process_id(INT_MAX), INT_MAX);
    EXPECT_FALSE(rook::as_process_id(0));
    EXPECT_FALSE(rook::as_process_id(-1));
    EXPECT_FALSE(rook::as_process_id(std::int64_t{INT_MAX} + 1));
    EXPECT_FALSE(rook::as_process_id(4294967295));
}

TEST(IsRunning, ThisProcessRunsAndImpossiblePidsDoNot) {
    EXPECT_TRUE(rook::is_running(::getpid()));
    EXPECT_FALSE(rook::is_running(0));
    EXPECT_FALSE(rook::is_running(-1));
    EXPECT_FALSE(rook::is_running(INT_MAX));
}

// An ended child that nobody reaped yet still answers kill(pid, 0).
TEST(IsRunning, AnUnreapedZombieHasEnded) {
    platform::SpawnRequest request;
    request.program = "/bin/true";
    const platform::SystemResult<platform::Spawned> started = platform::spawn(request);
    ASSERT_TRUE(started);
    const pid_t pid = started->child.pid();
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(rook::is_running(pid));
    int status = 0;
    ::waitpid(pid, &status, 0);
}

TEST(CommandLineOf, ReadsThisProcessAndNothingForAnEndedOne) {
    const std::vector<std::string> own = rook::command_line_of(::getpid());
    ASSERT_FALSE(own.empty());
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

TEST_P(WrapperIdentity, RecognisesOnlyTheLoopOfThatAgent) {
    EXPECT_EQ(rook::is_wrapper_command_line(GetParam().command_line, "quarry"),
              GetParam().is_wrapper);
}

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
    const rook::WrapperRequest request{"quarry", 480, 30, "quarry-session", true};
    EXPECT_EQ(rook::wrapper_arguments(request),
              (std::vector<std::string>{"_psyche-wrapper", "quarry", "480", "30", "quarry-session",
                                        "1"}));
}

}  // namespace
