#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/process_facts.hpp"
#include "platform/this_process.hpp"
#include "platform_fixture.hpp"
#include "windows_child.hpp"

namespace {

using platform_test::sleep_a_minute;
using platform_test::Stray;
using platform_test::unused_pid;
using platform_test::WindowsChild;


bool lists(const std::vector<platform::ProcessEntry>& processes, platform::ProcessId pid,
           platform::ProcessId parent) {
    return std::any_of(processes.begin(), processes.end(), [&](const auto& process) {
        return process.pid == pid && process.parent == parent;
    });
}

TEST(AllProcesses, ShowThisProcessWithItsParentAndAChildWithThisOne) {
    const WindowsChild sleeper(sleep_a_minute);
    const auto processes = platform::all_processes();
    ASSERT_TRUE(processes);
    const auto parent = platform::parent_of(platform::this_process_id());
    ASSERT_TRUE(parent);
    EXPECT_TRUE(lists(*processes, platform::this_process_id(), *parent));
    EXPECT_TRUE(lists(*processes, sleeper.pid(), platform::this_process_id()));
    EXPECT_EQ(platform::parent_of(sleeper.pid()), platform::this_process_id());
}

// The id that a starter child tells through `pid_file`; 0 when it tells none.
DWORD told_pid(const std::filesystem::path& pid_file) {
    DWORD pid = 0;
    for (int look = 0; look < 400 && pid == 0; ++look) {
        Sleep(50);
        std::ifstream(pid_file) >> pid;
    }
    return pid;
}

// Windows keeps the id of the parent that started a process after that parent ended;
// nothing adopts the process, so it has no parent left.
TEST(ParentOf, IsNoneOnceTheParentEnded) {
    const platform_test::ScratchDirectory directory;
    auto starter = std::make_unique<WindowsChild>(
        std::vector<std::string>{"detach", (directory.path() / "pid").string()});
    const platform::ProcessId starter_pid = starter->pid();
    const DWORD pid = told_pid(directory.path() / "pid");
    ASSERT_NE(pid, 0u) << "the starter told no child";
    const Stray orphan(pid);
    ASSERT_TRUE(orphan);
    EXPECT_EQ(platform::parent_of(pid), starter_pid);
    starter.reset();
    EXPECT_EQ(platform::parent_of(pid), 0u);
    const auto processes = platform::all_processes();
    ASSERT_TRUE(processes);
    EXPECT_TRUE(lists(*processes, pid, 0));
}

TEST(ParentOf, IsUnknownForNoProcess) {
    EXPECT_FALSE(platform::parent_of(unused_pid));
}

// Arguments as awkward as a command line can hold come back as they were given.
TEST(CommandLine, IsTheArgumentVectorTheProcessWasStartedWith) {
    const WindowsChild sleeper({"sleep", "60000", "", "two words", "a\"quote", "trailing\\",
                                "trailing space\\", "\\\\server\\share", "tab\there",
                                "caf\xc3\xa9", "%PATH%", "^&|<>"});
    EXPECT_EQ(platform::command_line(sleeper.pid()), sleeper.argv());
}

TEST(CommandLine, IsUnknownForNoProcess) {
    EXPECT_FALSE(platform::command_line(unused_pid));
}

// Windows keeps an ended process while a handle holds it, as POSIX keeps one unreaped.
TEST(IsZombie, TellsARunningProcessFromAnEndedOneStillHeld) {
    const WindowsChild sleeper(sleep_a_minute);
    EXPECT_EQ(platform::is_zombie(sleeper.pid()), false);
    const WindowsChild ended({"exit", "0"});
    ASSERT_TRUE(ended.exit_code_within(10'000));
    EXPECT_EQ(platform::is_zombie(ended.pid()), true);
    EXPECT_FALSE(platform::is_zombie(unused_pid));
}

TEST(CpuTime, IsKnownForThisProcessAndUnknownForNoProcess) {
    EXPECT_TRUE(platform::cpu_time(platform::this_process_id()));
    EXPECT_FALSE(platform::cpu_time(unused_pid));
}

// Spins until this process has used `amount` more processor time, or for a while
// where it cannot get that much.
void use_processor_time(std::chrono::milliseconds amount) {
    const auto start = std::chrono::steady_clock::now();
    const std::chrono::milliseconds before =
        platform::cpu_time(platform::this_process_id()).value_or(std::chrono::milliseconds(0));
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(30) &&
           platform::cpu_time(platform::this_process_id()).value_or(before) - before < amount) {
        const auto burst = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - burst < std::chrono::milliseconds(20)) {
        }
    }
}

// Wine's GetProcessTimes answers with the caller's own times whatever process it
// names: what this process spends must not show as a sleeping child's, and what a
// thread of its own spent before it ended still counts as this process's.
TEST(CpuTime, IsTheNamedProcesssOwnAndKeepsWhatEndedThreadsUsed) {
    constexpr std::chrono::milliseconds spent{500};
    const WindowsChild sleeper(sleep_a_minute);
    const auto own_before = platform::cpu_time(platform::this_process_id());
    const auto child_before = platform::cpu_time(sleeper.pid());
    ASSERT_TRUE(own_before && child_before);
    std::thread(use_processor_time, spent).join();
    const auto own_after = platform::cpu_time(platform::this_process_id());
    const auto child_after = platform::cpu_time(sleeper.pid());
    ASSERT_TRUE(own_after && child_after);
    const auto own_used = *own_after - *own_before;
    const auto child_used = *child_after - *child_before;
    EXPECT_GE(own_used, spent);
    // Less than half: its own start-up may fall into the watch.
    EXPECT_LT(child_used * 2, own_used)
        << "this process used " << own_used.count() << " ms, the sleeping child "
        << child_used.count() << " ms";
}

// What Windows does not tell cheaply is unknown, which callers take as "not the one
// meant", never a guess.
TEST(ProcessFacts, UnknownOnWindowsAreUnknownRatherThanGuessed) {
    const WindowsChild sleeper(sleep_a_minute);
    EXPECT_FALSE(platform::is_stopped(sleeper.pid()));
    EXPECT_FALSE(platform::voluntary_waits(sleeper.pid()));
}

// The child inherits a variable this process sets for it alone: found by its value
// and by its name, while a text nobody holds finds no process at all.
TEST(ProcessesWhoseEnvironmentHolds, FindsAChildByWhatItInherited) {
    const std::wstring name = L"ROOK_FACTS_MARK_" + std::to_wstring(platform::this_process_id());
    ASSERT_TRUE(SetEnvironmentVariableW(name.c_str(), L"caf\u00e9-mark-value"));
    const WindowsChild sleeper(sleep_a_minute);
    ASSERT_TRUE(SetEnvironmentVariableW(name.c_str(), nullptr));
    const auto holds = [&](const std::string& text) {
        const auto found = platform::processes_whose_environment_holds(text);
        return found && std::find(found->begin(), found->end(), sleeper.pid()) != found->end();
    };
    EXPECT_TRUE(holds("caf\xc3\xa9-mark-value"));
    EXPECT_TRUE(holds("ROOK_FACTS_MARK_" + std::to_string(platform::this_process_id())));
    const auto nobody = platform::processes_whose_environment_holds("no process holds \x01 this");
    ASSERT_TRUE(nobody);
    EXPECT_TRUE(nobody->empty());
}

TEST(ProcessesWhoseEnvironmentHolds, LeavesOutAnEndedProcessStillHeld) {
    const std::wstring name = L"ROOK_FACTS_ENDED_" + std::to_wstring(platform::this_process_id());
    ASSERT_TRUE(SetEnvironmentVariableW(name.c_str(), L"1"));
    const WindowsChild ended({"exit", "0"});
    ASSERT_TRUE(SetEnvironmentVariableW(name.c_str(), nullptr));
    ASSERT_TRUE(ended.exit_code_within(10'000));
    const auto found = platform::processes_whose_environment_holds(
        "ROOK_FACTS_ENDED_" + std::to_string(platform::this_process_id()));
    ASSERT_TRUE(found);
    EXPECT_EQ(std::find(found->begin(), found->end(), ended.pid()), found->end());
}

}  // namespace
