#include "child_commands.hpp"

#include <csignal>

#include "text/debug_repr.hpp"
#include "windows_support/windows_test_child.hpp"

namespace child_commands {
namespace {

process::Command child(std::string mode) {
    process::Command command;
    command.program = windows_support::test_child();
    command.arg(std::move(mode));
    return command;
}

}  // namespace

process::Command says(const std::string& out, const std::string& err, int code) {
    return child("say").arg(out).arg(err).arg(std::to_string(code));
}

process::Command says_then_sleeps(const std::string& err) {
    return child("say-sleep").arg(err);
}

process::Command sleeps() {
    return child("sleep");
}

process::Command writes(std::uint64_t count, const std::string& tail) {
    return child("write").arg(std::to_string(count)).arg(tail);
}

process::Command floods() {
    return child("yes");
}

process::Command crashes() {
    return child("raise").arg("C0000005");
}

// The program's path has backslashes, which a report quotes and escapes.
std::string crashes_shown() {
    return text::quoted(windows_support::test_child().string()) + " raise C0000005";
}

// A child killed for its output ends with an exit code there, by no signal.
std::string output_limit_end() {
    return "stopped";
}

// ERROR_PATH_NOT_FOUND, spelt without <windows.h>: the program's directory is
// missing too.
std::error_code missing_program_error() {
    return {3, std::system_category()};
}

// An exception that ends a program is its fault, whichever it is; Ctrl-C's exit
// status reads as SIGINT, which is no fault.
std::vector<Ending> endings() {
    return {{"access_violation", child("raise").arg("C0000005"), SIGSEGV},
            {"illegal_instruction", child("raise").arg("C000001D"), SIGILL},
            {"integer_division_by_zero", child("raise").arg("C0000094"), SIGFPE},
            {"stack_buffer_overrun", child("raise").arg("C0000409"), SIGABRT},
            {"ctrl_c_status", child("exit").arg("-1073741510"), std::nullopt},
            {"exit_code", child("exit").arg("139"), std::nullopt},
            {"time_limit", sleeps(), std::nullopt, std::chrono::seconds(1)}};
}

}  // namespace child_commands
