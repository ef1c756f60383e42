/*
 * Checks what the platform layer reports about processes: arguments, parent, environment, state,
 * processor time and voluntary waits. The tests start small system programs as children, bring
 * them into a known state and compare the answers, using this process and a process number that
 * stands for none as further cases. A child needs time to reach its state after it is started or
 * signalled, so many checks poll until the answer fits. An unknown fact is an empty optional,
 * distinct from false or zero.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/process_facts.hpp"
#include "support/spawned_process.hpp"
#include "support/support.hpp"
#include "tempdir/temp_dir.hpp"

namespace {

using Child = support::SpawnedProcess;

TEST(CommandLine, IsTheArgumentVectorTheProcessWasStartedWith) {
    const std::vector<std::string> argv{"/bin/sleep", "30"};
    const Child sleeper(argv);
    // Until exec has laid out the new program's arguments, Linux shows none.
    std::optional<std::vector<std::string>> seen;
    // The outcome of the polling is not checked here: if it gives up, the comparison below fails
    // and shows what was last seen.
    support::eventually([&] {
        seen = platform::command_line(sleeper.pid());
        return seen && !seen->empty();
    });
    EXPECT_EQ(seen, argv);
}

TEST(CommandLine, ReadsThisProcess) {
    const auto own = platform::command_line(::getpid());
    ASSERT_TRUE(own && !own->empty());
    EXPECT_NE(own->front().find("platform"), std::string::npos) << own->front();
}

TEST(CommandLine, IsUnknownForNoProcess) {
    // INT_MAX is taken as a process number that no running process has; the other tests for an
    // unknown process rely on the same.
    EXPECT_FALSE(platform::command_line(INT_MAX));
}

TEST(AllProcesses, ShowsAChildWithThisProcessAsItsParent) {
    const Child sleeper({"/bin/sleep", "30"});
    const auto processes = platform::all_processes();
    ASSERT_TRUE(processes);
    // Both conditions must hold for one entry, and the other processes on the system are left out
    // of account.
    EXPECT_TRUE(std::any_of(processes->begin(), processes->end(), [&](const auto& process) {
        return process.pid == sleeper.pid() && process.parent == ::getpid();
    }));
}

TEST(ProcessesWhoseEnvironmentHolds, FindsOnlyTheRunningProcessesThatHoldTheText) {
    // This process's number in the text keeps children of another run at the same time from
    // matching.
    const std::string marker = "HOME=/tmp/facts-marker-" + std::to_string(::getpid());
    const Child holder({"/bin/sleep", "30"}, {marker});
    const Child other({"/bin/sleep", "30"}, {"HOME=/tmp/elsewhere"});
    // Started with the same marker but already ended, so it must be missing from the result
    // although its process entry remains.
    const Child unreaped({"/bin/true"}, {marker});
    // Waits for the end without reaping; the entry has to remain for the test to mean anything.
    unreaped.await_end();
    std::optional<std::vector<pid_t>> found;
    // The environment is in place only once exec has run.
    support::eventually([&] {
        found = platform::processes_whose_environment_holds(marker);
        return found && !found->empty();
    });
    EXPECT_EQ(found, std::vector<pid_t>{holder.pid()});
}

TEST(IsZombie, TellsARunningProcessFromAnUnreapedEndedOne) {
    const Child sleeper({"/bin/sleep", "30"});
    // Compared with false rather than negated, so that an unknown answer fails too.
    EXPECT_EQ(platform::is_zombie(sleeper.pid()), false);
    const Child ended({"/bin/true"});
    ended.await_end();
    EXPECT_EQ(platform::is_zombie(ended.pid()), true);
}

TEST(IsZombie, IsUnknownForNoProcess) {
    EXPECT_FALSE(platform::is_zombie(INT_MAX).has_value());
}

TEST(IsStopped, TellsAStoppedProcessFromARunningOne) {
    const Child sleeper({"/bin/sleep", "30"});
    EXPECT_EQ(platform::is_stopped(sleeper.pid()), false);
    ASSERT_EQ(::kill(sleeper.pid(), SIGSTOP), 0);
    // The signal takes effect some time after kill returns, so the state is polled, here and after
    // SIGCONT.
    EXPECT_TRUE(support::eventually([&] { return platform::is_stopped(sleeper.pid()) == true; }));
    ASSERT_EQ(::kill(sleeper.pid(), SIGCONT), 0);
    EXPECT_TRUE(support::eventually([&] { return platform::is_stopped(sleeper.pid()) == false; }));
}

TEST(IsStopped, IsUnknownForNoProcess) {
    EXPECT_FALSE(platform::is_stopped(INT_MAX).has_value());
}

// The test's name is kept apart from the file's name, as the latter may hold spaces and
// parentheses that a test name must not.
struct ProgramName {
    const char* name;
    const char* file_name;
};

// A program name may look like the fields that the system lists after it.
class NamedSleeper : public testing::TestWithParam<ProgramName> {
protected:
    // A copy of sleep under the chosen file name makes the system record that name for the
    // process.
    void SetUp() override {
        auto created = tempdir::TempDir::create("process-facts-");
        ASSERT_TRUE(created);
        dir_.emplace(std::move(created).value());
        program_ = dir_->path() / GetParam().file_name;
        std::filesystem::copy_file("/bin/sleep", program_);
    }

    // Empty until SetUp has created the directory, since creation can fail and is asserted there.
    std::optional<tempdir::TempDir> dir_;
    std::filesystem::path program_;
};

// Linux lists the program name in parentheses, followed by the state and the parent's number. With
// "x) Z 1 (y", a reader that stops at the first closing parenthesis would find state Z and parent
// 1: a zombie whose parent is process 1. Both checks would then fail, so the name's end has to be
// found from the last parenthesis.
TEST_P(NamedSleeper, IsARunningChildOfThisProcess) {
    const Child sleeper({program_.string(), "30"});
    EXPECT_EQ(platform::parent_of(sleeper.pid()), ::getpid());
    EXPECT_EQ(platform::is_zombie(sleeper.pid()), false);
}

INSTANTIATE_TEST_SUITE_P(Names, NamedSleeper,
                         testing::Values(ProgramName{"plain", "sleeper"},
                                         ProgramName{"like_later_fields", "x) Z 1 (y"}),
                         [](const testing::TestParamInfo<ProgramName>& info) {
                             return info.param.name;
                         });

TEST(ParentOf, OfThisProcessIsItsParent) {
    EXPECT_EQ(platform::parent_of(::getpid()), ::getppid());
}

TEST(ParentOf, IsUnknownForNoProcess) {
    EXPECT_FALSE(platform::parent_of(INT_MAX).has_value());
}

// A second of it, as the coarsest back end can tell, is worth a spinning child's wait.
TEST(CpuTime, GrowsWhileTheProcessComputesAndNotWhileItSleeps) {
    // The colon is a shell builtin, so the loop starts no children and the time is spent in the
    // shell itself.
    const Child spinner({"/bin/sh", "-c", "while :; do :; done"});
    const Child sleeper({"/bin/sleep", "30"});
    std::optional<std::chrono::milliseconds> spun;
    EXPECT_TRUE(support::eventually(
        [&] {
            spun = platform::cpu_time(spinner.pid());
            return spun && *spun >= std::chrono::seconds(1);
        },
        std::chrono::seconds(60)))
        << (spun ? std::to_string(spun->count()) + " ms" : "unknown");
    // Asked only after the spinner has used a full second, so the sleeper has had about as long to
    // run up time of its own; its start-up must stay below half a second.
    const std::optional<std::chrono::milliseconds> slept = platform::cpu_time(sleeper.pid());
    ASSERT_TRUE(slept.has_value());
    EXPECT_LT(*slept, std::chrono::milliseconds(500));
}

TEST(CpuTime, IsUnknownForNoProcess) {
    EXPECT_FALSE(platform::cpu_time(INT_MAX).has_value());
}

// A shell that keeps waiting for short sleeps gives up the processor each time; one
// that spins on a builtin never does, however often it is preempted.
TEST(VoluntaryWaits, GrowWhileTheProcessSleepsAndNotWhileItSpins) {
    // Tried on this process first, which surely exists, so an unknown count means that the system
    // does not offer one.
    if (!platform::voluntary_waits(::getpid())) {
        GTEST_SKIP() << "this system's ps does not count voluntary waits";
    }
    // Each round starts a sleep and waits for it to end, so the shell's own count rises steadily.
    const Child sleeper({"/bin/sh", "-c", "while :; do sleep 0.02; done"});
    const Child spinner({"/bin/sh", "-c", "while :; do :; done"});
    const auto waits_of = [](const Child& child) {
        // An unknown count becomes 0, which cannot satisfy the growth asked of the sleeper below.
        return platform::voluntary_waits(child.pid()).value_or(0);
    };
    // Once the spinner has spun a while, its start-up waits are behind it.
    ASSERT_TRUE(support::eventually(
        [&] {
            const auto spun = platform::cpu_time(spinner.pid());
            return spun && *spun >= std::chrono::milliseconds(100);
        },
        std::chrono::seconds(60)));
    // Both baselines are taken after the spinner has settled, as its exact count is compared at
    // the end.
    const std::uint64_t spinner_before = waits_of(spinner);
    const std::uint64_t sleeper_before = waits_of(sleeper);
    // Five more waits for the sleeper give the spinner a stretch of time in which a wrongly
    // counted preemption could show.
    EXPECT_TRUE(support::eventually([&] { return waits_of(sleeper) >= sleeper_before + 5; },
                                    std::chrono::seconds(30)));
    // Equality, not a margin: being preempted must not add even one.
    EXPECT_EQ(waits_of(spinner), spinner_before);
}

TEST(VoluntaryWaits, AreUnknownForNoProcess) {
    EXPECT_FALSE(platform::voluntary_waits(INT_MAX).has_value());
}

}  // namespace
