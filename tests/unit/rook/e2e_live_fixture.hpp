// A sandbox in which a test starts live agents, and the end of whatever loop a test
// left running.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/process_handle.hpp"
#include "rook/process_probe.hpp"
#include "rook/psyche_wrapper.hpp"
#include "rook_sandbox.hpp"
#include "support/support.hpp"

namespace rook_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline bool gone_within(platform::ProcessId pid, std::chrono::milliseconds limit) {
    return support::eventually([pid] { return !rook::is_running(pid); }, limit);
}

class LiveAgent : public testing::Test {
protected:
    rook_test::Sandbox sandbox;
    // Pairs the pid with its agent id so that TearDown can check the process is still that agent's
    // wrapper before killing it.
    std::vector<std::pair<platform::ProcessId, std::string>> started;

    // Whatever a test leaves running is ended here, so no loop outlives its test.
    void TearDown() override {
        // The program's own stop comes first; its exit code is not checked, since a test may
        // already have stopped the loop.
        for (const std::string& id : ids) {
            rook_test::run_or_fail(sandbox.rook({"live", "stop", id}));
        }
        for (const auto& [pid, id] : started) {
            // A pid may have been reused since it was recorded, so the command line must still
            // name this agent's wrapper before anything is killed.
            if (rook::is_running(pid) &&
                rook::is_wrapper_command_line(rook::command_line_of(pid), id)) {
                if (auto handle = platform::ProcessHandle::open(pid)) {
                    (void)handle->kill();
                }
            }
            // A non-fatal check, so the remaining wrappers are still dealt with after one fails.
            EXPECT_TRUE(gone_within(pid, 5s)) << "wrapper " << pid << " outlived its test";
        }
    }

    process::RunResult start(const std::string& id) {
        // Recorded before the run, so TearDown stops the agent even when no wrapper pid can be
        // read afterwards.
        ids.push_back(id);
        process::RunResult result = rook_test::run_or_fail(sandbox.rook({"live", "start", id}));
        if (std::optional<platform::ProcessId> pid = wrapper_pid(id)) {
            started.emplace_back(*pid, id);
        }
        return result;
    }

    std::optional<platform::ProcessId> wrapper_pid(const std::string& id) const {
        // With exceptions turned off, malformed text parses to a discarded value, which is not an
        // object and so gives nullopt.
        const nlohmann::json info = nlohmann::json::parse(
            rook_test::read_file(sandbox.rookery() / id / "info.json"), nullptr, false);
        if (!info.is_object() || !info.contains("wrapper_pid")) {
            return std::nullopt;
        }
        return info["wrapper_pid"].get<platform::ProcessId>();
    }

    // For "first" this is first/nested/first-psyche under the rookery.
    fs::path nested_psyche(const std::string& id) const {
        return sandbox.rookery() / id / "nested" / (id + "-psyche");
    }

private:
    std::vector<std::string> ids;
};

}  // namespace rook_test
