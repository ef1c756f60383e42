// Child processes for the harness and its cases: runs a program and captures what it
// says, and copies an executable so that such runs can start the copy. The child
// gets this process's environment less the command's removals plus its variables,
// an empty standard input, no descriptor beyond the standard three, and its own
// process group; standard output and standard error are read
// whole and separately while it runs. A time limit kills the whole group, then
// reaps the child. Every failure is a value: a SpawnError or an error code.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

namespace process {

struct Command {
    std::filesystem::path program;
    std::vector<std::string> args;
    // Added to, or replacing, the inherited environment once `unset` is taken out.
    std::vector<std::pair<std::string, std::string>> env;
    std::optional<std::chrono::seconds> time_limit;
    // Inherited variables the child does not get (unless `env` sets them again).
    std::vector<std::string> unset;

    Command& arg(std::string value);
    Command& set_env(std::string name, std::string value);
    Command& unset_env(std::string name);
};

struct RunResult {
    int exit_code = -1;           // -1 when the child ended without one (by a signal)
    std::string standard_output;  // invalid UTF-8 replaced by U+FFFD
    std::string standard_error;
    bool timed_out = false;  // the time limit passed and the group was killed
};

// The child could not be started (or the run was interrupted through the stop
// token); never confused with an exit code.
struct SpawnError {
    int error_number = 0;
    std::string description;
};

// Runs `command` to its end. A stop request kills the child's group and gives a
// SpawnError; a stop requested before the start refuses to start.
std::variant<RunResult, SpawnError> run(const Command& command, std::stop_token stop = {});

// Copies an executable file so that no concurrently spawned child can keep a
// writable descriptor of it open (which would make executing it fail with ETXTBSY).
std::error_code copy_executable(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace process
