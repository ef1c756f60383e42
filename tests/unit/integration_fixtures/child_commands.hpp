// The children the tests of child runs start, as each system makes them: a shell
// on POSIX systems, the Windows helper child there.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "process/process.hpp"

namespace child_commands {

// Writes `out` and a newline to its output, `err` and a newline to its error, and
// exits with `code`.
process::Command says(const std::string& out, const std::string& err, int code);
// Writes `err` and a newline to its error, then sleeps for half a minute.
process::Command says_then_sleeps(const std::string& err);
process::Command sleeps();
// Writes `count` filler bytes, then `tail` as it is, to its output.
process::Command writes(std::uint64_t count, const std::string& tail);
// Writes "y\n" to its output until nobody reads it.
process::Command floods();
// Ends by the fault that reads as SIGSEGV.
process::Command crashes();

// crashes() as a report shows its command line.
std::string crashes_shown();

// How a report says that a child was ended for its output: by the signal, where
// there is one.
std::string output_limit_end();

// The error a start of /nonexistent/rook.exe gives.
std::error_code missing_program_error();

// A way for a child to end and the crash signal its record must show, if any.
struct Ending {
    const char* name;
    process::Command command;
    std::optional<int> crash;
    // Long enough for Wine to end a program by an exception, which takes it more
    // than a second under load; the time limit's own row sets a short one.
    std::chrono::seconds time_limit{30};

    friend void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }
};

// This system's faults, each a crash, and endings that are none: a request to end,
// a kill, an exit code a shell gives for a fault, and the time limit.
std::vector<Ending> endings();

}  // namespace child_commands
