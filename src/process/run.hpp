// Running one command to its end and what the run gives back.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "platform/system_result.hpp"
#include "process/process_group.hpp"

namespace process {

// Far above anything the program under test writes (its largest output, a message of
// 17 MiB that one case delivers, is a quarter of it), and small enough that reading a
// flood up to it costs a fraction of a second of processor time.
inline constexpr std::uint64_t default_output_limit = 64ull * 1024 * 1024;

enum class Stream { standard_output, standard_error };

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
    // Standard input stays an open pipe while the child runs, as a caller's terminal
    // or pipe would, instead of an empty one: a child that reads it waits.
    bool input_kept_open = false;
    // Once the child has written more than this to either stream, its group is killed.
    std::uint64_t output_limit = default_output_limit;

    Command& arg(std::string value);
    Command& set_env(std::string name, std::string value);
    Command& unset_env(std::string name);
};

// How much of each captured stream a run keeps: the first and the last half of it.
// What lies between is replaced by one line, "[... N bytes omitted ...]"; a marker
// the child wrote only there is not seen by anyone searching the kept text.
inline constexpr std::size_t kept_bytes_per_stream = 1024 * 1024;

struct RunResult {
    int exit_code = -1;           // -1 when the child ended without one (by a signal)
    std::string standard_output;  // invalid UTF-8 replaced by U+FFFD
    std::string standard_error;
    bool timed_out = false;  // the time limit passed and the group was killed
    // The stream that passed the command's output limit, whereupon the group was killed.
    std::optional<Stream> over_output_limit;

    // The signal that ended the child and the time from the start to the end of the run.
    std::optional<int> signal;
    std::chrono::steady_clock::duration wall_time{};
    // Bytes of each stream read but not kept (0 when the stream fit).
    std::uint64_t output_bytes_dropped = 0;
    std::uint64_t error_bytes_dropped = 0;
    // The child ended by itself, but a process it left behind still held its standard
    // output or error: a caller that reads them to their end would still be waiting.
    bool streams_held_open = false;
    // With `input_kept_open`: the child ended by itself, but a process it left behind
    // still had its standard input open.
    bool input_held_open = false;
    // The child's group after a normal end; empty when the run killed it.
    std::shared_ptr<ProcessGroup> leftover_group;
};

// Runs `command` to its end. A stop request kills the child's group and gives an
// error whose code compares equal to std::errc::operation_canceled and reads "run
// interrupted"; a stop requested before the start refuses to start. Any other error
// is the system's, naming the program. `registry`, when given, is told of the
// child's group from its start to its end.
platform::SystemResult<RunResult> run(const Command& command, std::stop_token stop = {},
                                      GroupRegistry* registry = nullptr);

}  // namespace process
