// A sandbox in which a test runs `poll` as rook.exe, in the background while it acts
// on the poll's perch.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "process/process.hpp"
#include "rook_sandbox.hpp"
#include "support/support.hpp"

namespace rook_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline std::vector<std::string> poll_args(const std::string& id, const std::string& pulse) {
    return {"poll", id, "listen", "--once", "--pulse-interval", pulse};
}

// A poll running on a thread of its own while the test acts on its perch; the run
// is bounded by the command's time limit and always joined.
class BackgroundRun {
public:
    explicit BackgroundRun(process::Command command)
        : thread_([this, command = std::move(command)] { result_ = run_or_fail(command); }) {}

    process::RunResult finish() {
        thread_.join();
        return result_;
    }

private:
    process::RunResult result_;
    std::jthread thread_;
};

class Listening : public testing::Test {
protected:
    rook_test::Sandbox sandbox;
    fs::path perch = sandbox.rookery() / "listen-test";

    bool wait_until_ready() const {
        return support::eventually([&] { return rook_test::exists(perch / "ready"); });
    }
};

}  // namespace rook_test
