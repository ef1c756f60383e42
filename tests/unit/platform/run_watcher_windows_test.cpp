// The run watcher on Windows, guarding a stand-in harness (windows_handover_child.exe)
// that starts it and a sleeping child of its own, in the run's directory.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "platform/handle_windows.hpp"
#include "platform_fixture.hpp"
#include "windows_child.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::windows::UniqueHandle;
using platform_test::Stray;
using platform_test::WindowsChild;

constexpr DWORD bound_ms = 20'000;

template <typename Condition>
bool holds_within(std::chrono::milliseconds limit, Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

std::optional<DWORD> pid_told_in(const fs::path& pid_file) {
    std::ifstream in(pid_file);
    std::string line;
    if (!std::getline(in, line) || in.eof() || line.empty()) {
        return std::nullopt;
    }
    return static_cast<DWORD>(std::stoul(line));
}

// A variable of this process's environment, set for what it starts while it lives.
class PlantedVariable {
public:
    PlantedVariable(const char* name, const std::string& value) : name_(name) {
        SetEnvironmentVariableA(name_, value.c_str());
    }
    PlantedVariable(const PlantedVariable&) = delete;
    PlantedVariable& operator=(const PlantedVariable&) = delete;
    ~PlantedVariable() { SetEnvironmentVariableA(name_, nullptr); }

private:
    const char* name_;
};

class RunWatcherOnWindows : public platform_test::Scratch {
protected:
    void SetUp() override {
        fs::create_directories(run_directory / "inside");
        std::ofstream(run_directory / "inside" / "file") << "held by the run\n";
    }

    const fs::path run_directory = at("run");
    const fs::path pid_file = at("pid");
};

class RunWatcherWhenItsOwnerIsKilled : public RunWatcherOnWindows,
                                       public testing::WithParamInterface<const char*> {};

// A child in the harness's own group, one leading a group of its own (whose job ends
// with the harness anyway) and one in a new session (whose job is let go, so only the
// watcher ends it); each keeps the directory in place while it runs there.
INSTANTIATE_TEST_SUITE_P(Groupings, RunWatcherWhenItsOwnerIsKilled,
                         testing::Values("same_group", "own_group", "new_session"),
                         [](const auto& info) { return std::string(info.param); });

TEST_P(RunWatcherWhenItsOwnerIsKilled, EndsWhatTheRunStartedAndRemovesTheDirectory) {
    WindowsChild harness({"guarded-run", run_directory.string(), pid_file.string(), GetParam()});
    std::optional<DWORD> pid;
    ASSERT_TRUE(holds_within(20s, [&] { return (pid = pid_told_in(pid_file)).has_value(); }))
        << "the stand-in harness told no child; it ended with "
        << harness.exit_code_within(0).value_or(STILL_ACTIVE);
    const Stray grandchild(*pid);
    ASSERT_TRUE(grandchild);
    ASSERT_FALSE(grandchild.ends_within(0));
    ASSERT_TRUE(fs::exists(run_directory));

    ASSERT_TRUE(TerminateProcess(harness.handle(), 1));
    EXPECT_TRUE(grandchild.ends_within(bound_ms)) << "the run's child outlived the harness";
    EXPECT_TRUE(holds_within(20s, [&] { return !fs::exists(run_directory); }))
        << "the run's directory outlived the harness";
}

TEST_F(RunWatcherOnWindows, LetGoFindsNothingToDoAndEndsWithoutEndingItsOwner) {
    fs::remove_all(run_directory);
    const WindowsChild harness({"run-let-go", run_directory.string()});
    EXPECT_EQ(harness.exit_code_within(bound_ms), DWORD{7});
    EXPECT_FALSE(fs::exists(run_directory));
}

TEST_F(RunWatcherOnWindows, LetGoRemovesADirectoryTheRunLeft) {
    const WindowsChild harness({"run-let-go", run_directory.string()});
    EXPECT_EQ(harness.exit_code_within(bound_ms), DWORD{7});
    EXPECT_FALSE(fs::exists(run_directory));
}

// The mark alone, without the handshake of a harness that started the watcher, must
// not make a program end anything or remove the directory it is given.
TEST_F(RunWatcherOnWindows, AProgramThatOnlyFindsTheMarkSetTouchesNothing) {
    const PlantedVariable mark("ROOK_RUN_WATCHER", std::string(32, 'a'));
    const WindowsChild planted({run_directory.string()});
    EXPECT_EQ(planted.exit_code_within(bound_ms), DWORD{2});
    EXPECT_TRUE(fs::exists(run_directory / "inside" / "file"));
}

}  // namespace
