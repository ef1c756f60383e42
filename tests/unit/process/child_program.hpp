// The helper child of these tests and the checks they share.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "process/process.hpp"
#include "tempdir/temp_dir.hpp"

namespace process_test {

inline const std::filesystem::path child_program = PROCESS_TEST_CHILD;

// The helper child with these arguments, bounded by a time limit that no case
// expecting a normal end comes near, so a fault shows as timed_out, not a hang.
process::Command child(std::initializer_list<std::string> args);

// The run's result; a SpawnError is a test failure (and gives an empty result).
process::RunResult run_to_end(const process::Command& command);

// A new temporary directory; fails the test when none can be made.
tempdir::TempDir make_temp_dir();

// Waits (a bounded while) until `pid` no longer runs: gone, or a zombie that its
// new parent has yet to collect.
bool ends_within(pid_t pid, std::chrono::seconds bound);

// The process id a child wrote into `file`, once the file holds one; -1 if it never
// does within `bound`.
pid_t pid_from_file(const std::filesystem::path& file, std::chrono::seconds bound);

}  // namespace process_test
