// Running the demo executables as child processes: to their end with captured
// output, or in the background for a test that interrupts or kills them.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/child_control.hpp"
#include "platform/child_exit.hpp"
#include "platform/spawn.hpp"
#include "platform/wake_event.hpp"

namespace demo {

inline const std::filesystem::path outcomes_demo = HARNESS_DEMO_PATH;
inline const std::filesystem::path slow_demo = HARNESS_SLOW_DEMO_PATH;
inline const std::filesystem::path program_demo = HARNESS_PROGRAM_DEMO_PATH;

struct DemoRun {
    int exit_code = -1;
    std::string out;
    std::string err;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// Runs `program` with `args` to its end; fails the calling test when it cannot.
DemoRun run(const std::filesystem::path& program, std::vector<std::string> args,
            Environment env = {});

// A child started in the background, in this process's group (and console), whose
// output and error are read while it runs and written together to `output` once it
// has ended; killed and reaped on release when still running.
class BackgroundProcess {
public:
    BackgroundProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const Environment& env, const std::filesystem::path& output);
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;
    ~BackgroundProcess();

    // Meaningful while it has not been reaped.
    platform::ProcessId pid() const { return child_.pid(); }
    // Ends it at once, as a user's kill would.
    void kill() const;
    // How it ended, once it has ended and its output is written, or nothing when it
    // is still running after `bound`.
    std::optional<platform::ChildEnd> wait_at_most(std::chrono::milliseconds bound);

private:
    void capture(std::filesystem::path output);
    // Stops the reading and lets go of the watch on the child's end.
    void stop_reading();

    platform::ChildHandle child_;
    platform::PipeEnd output_;
    platform::PipeEnd error_;
    std::optional<platform::ChildExit> exit_;
    std::optional<platform::WakeEvent> stop_;
    std::atomic<bool> written_{false};
    std::jthread reader_;
};

}  // namespace demo
