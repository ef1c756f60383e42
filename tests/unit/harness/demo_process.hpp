// Running the demo executables as child processes: to their end with captured
// output, or in the background for a test that signals them.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// A child started in the background with its output going to `output`; killed and
// reaped on release when still running.
class BackgroundProcess {
public:
    BackgroundProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const Environment& env, const std::filesystem::path& output);
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;
    ~BackgroundProcess();

    pid_t pid() const { return pid_; }
    // The raw wait status once the process has ended, or nothing when it is still
    // running after `bound`.
    std::optional<int> wait_at_most(std::chrono::milliseconds bound);

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
};

}  // namespace demo
