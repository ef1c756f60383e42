// Child processes for the harness and its cases: runs a program and captures what it
// says, and copies an executable so that such runs can start the copy. The child
// gets this process's environment less the command's removals plus its variables,
// an empty standard input, no descriptor beyond the standard three, and its own
// process group; standard output and standard error are read
// whole and separately while it runs. A time limit kills the whole group, then
// reaps the child, as does an interrupted run; a child that ends by itself is reaped
// and what it left running in its group is not touched: that is handed back as the
// run's ProcessGroup, ended when its last owner lets go. Each captured stream keeps
// its first and last bytes (see kept_bytes_per_stream); the rest is read, counted
// and dropped, so the child never blocks on a full pipe. Every failure is a value: a
// SpawnError or an error code.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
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
    // Where the child starts; this process's own working directory when absent.
    std::optional<std::filesystem::path> working_directory;

    Command& arg(std::string value);
    Command& set_env(std::string name, std::string value);
    Command& unset_env(std::string name);
};

// How much of each captured stream a run keeps: the first and the last half of it.
// What lies between is replaced by one line, "[... N bytes omitted ...]"; a marker
// the child wrote only there is not seen by anyone searching the kept text.
inline constexpr std::size_t kept_bytes_per_stream = 1024 * 1024;

// Learns of each process group a run starts, and of its end, so that something that
// outlives this process can end the groups still running when it dies. Called from
// any thread.
class GroupRegistry {
public:
    virtual ~GroupRegistry() = default;
    virtual void group_started(pid_t group) = 0;
    virtual void group_ended(pid_t group) = 0;
};

// What a run's child may have left running in its process group (a helper that did
// not detach, say). Released, it ends that group with SIGKILL. The group's number
// cannot be taken by a new group while a member lives; a process that now holds the
// leader's id shows the group is empty and its number reused, and is left alone.
class ProcessGroup {
public:
    ProcessGroup(pid_t group, GroupRegistry* registry);
    ProcessGroup(const ProcessGroup&) = delete;
    ProcessGroup& operator=(const ProcessGroup&) = delete;
    ~ProcessGroup();

    pid_t id() const { return group_; }
    // Ends the group now; later calls do nothing.
    void end();

private:
    pid_t group_;
    GroupRegistry* registry_;
};

struct RunResult {
    int exit_code = -1;           // -1 when the child ended without one (by a signal)
    std::string standard_output;  // invalid UTF-8 replaced by U+FFFD
    std::string standard_error;
    bool timed_out = false;  // the time limit passed and the group was killed

    // The signal that ended the child, the time limit that passed (if one did) and
    // the time from the start to the end of the run.
    std::optional<int> signal;
    std::optional<std::chrono::seconds> limit_hit;
    std::chrono::steady_clock::duration wall_time{};
    // Bytes of each stream read but not kept (0 when the stream fit).
    std::uint64_t output_bytes_dropped = 0;
    std::uint64_t error_bytes_dropped = 0;
    // The child's group after a normal end; empty when the run killed it.
    std::shared_ptr<ProcessGroup> leftover_group;
};

// The child could not be started (or the run was interrupted through the stop
// token); never confused with an exit code.
struct SpawnError {
    int error_number = 0;
    std::string description;
};

// Runs `command` to its end. A stop request kills the child's group and gives a
// SpawnError; a stop requested before the start refuses to start. `registry`, when
// given, is told of the child's group from its start to its end.
std::variant<RunResult, SpawnError> run(const Command& command, std::stop_token stop = {},
                                        GroupRegistry* registry = nullptr);

// Copies an executable file so that no concurrently spawned child can keep a
// writable descriptor of it open (which would make executing it fail with ETXTBSY).
std::error_code copy_executable(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace process
