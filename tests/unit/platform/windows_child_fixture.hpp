// For the Windows platform tests: the helper child (windows_test_child.cpp), which
// sits beside the test program (windows_support/windows_test_child.hpp), and a run of it to its end, bounded in time, with its
// output and error read through the platform's own capture.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/capture.hpp"
#include "platform/child_control.hpp"
#include "platform/child_exit.hpp"
#include "platform/spawn.hpp"
#include "windows_support/windows_test_child.hpp"

namespace windows_child {

inline std::filesystem::path helper() {
    return windows_support::test_child();
}

inline platform::SpawnRequest request(std::vector<std::string> arguments) {
    platform::SpawnRequest request;
    request.program = helper();
    request.arguments = std::move(arguments);
    request.input = platform::StreamSource::null;
    request.output = platform::StreamSource::piped;
    request.error = platform::StreamSource::piped;
    return request;
}

struct Finished {
    std::string output;
    std::string error;
    platform::CaptureOutcome outcome;
    platform::ChildEnd end;
};

// Reads until the child ends; one that outlives `limit` is killed, and the outcome
// says it timed out.
inline platform::CaptureOutcome read_to_end(platform::Spawned& started, Finished& finished,
                                            std::chrono::milliseconds limit) {
    const platform::SystemResult<platform::ChildExit> exit =
        platform::ChildExit::watch(started.child);
    if (!exit) {
        ADD_FAILURE() << exit.error().message();
        platform::kill_child(started.child);
        return {};
    }
    const platform::CaptureSources sources{started.output, started.error, *exit, nullptr};
    return platform::capture(
        sources, {std::chrono::steady_clock::now() + limit, 1 << 20},
        [&finished](platform::CapturedStream stream, std::string_view piece) {
            (stream == platform::CapturedStream::output ? finished.output : finished.error) += piece;
        },
        [&started] { platform::kill_child(started.child); });
}

inline Finished finish(platform::Spawned& started,
                       std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    Finished finished;
    finished.outcome = read_to_end(started, finished, limit);
    finished.end = platform::reap(started.child);
    return finished;
}

inline Finished run(const platform::SpawnRequest& request) {
    platform::SystemResult<platform::Spawned> started = platform::spawn(request);
    if (!started) {
        ADD_FAILURE() << started.error().message();
        return {};
    }
    return finish(*started);
}

// A directory of its own, removed with everything in it however the test ends.
class TemporaryDirectory {
public:
    TemporaryDirectory() {
        std::error_code ignored;
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const auto candidate = std::filesystem::temp_directory_path() /
                                   ("rook-platform-" + std::to_string(GetCurrentProcessId()) + "-" +
                                    std::to_string(attempt));
            if (std::filesystem::create_directory(candidate, ignored)) {
                path_ = candidate;
            }
        }
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    ~TemporaryDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace windows_child
