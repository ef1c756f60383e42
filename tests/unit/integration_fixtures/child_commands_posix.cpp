/*
 * Makes the children as /bin/sh scripts: shell puts a script behind -c, and the other functions
 * choose what it prints, how long it lasts and how it ends. A script that must die by a signal
 * sends it to itself, so the process the test started is the one that ends by it.
 */
#include "child_commands.hpp"

#include <cerrno>
#include <csignal>

namespace child_commands {
namespace {

process::Command shell(std::string script) {
    process::Command command;
    command.program = "/bin/sh";
    command.arg("-c").arg(std::move(script));
    return command;
}

}  // namespace

process::Command says(const std::string& out, const std::string& err, int code) {
    // Both texts become part of the script, so they must be words the shell leaves alone.
    return shell("echo " + out + "; echo " + err + " >&2; exit " + std::to_string(code));
}

process::Command says_then_sleeps(const std::string& err) {
    // exec turns the shell into sleep, so ending the child ends the sleep too and leaves no
    // grandchild.
    return shell("echo " + err + " >&2; exec sleep 30");
}

process::Command sleeps() {
    return shell("exec sleep 30");
}

process::Command writes(std::uint64_t count, const std::string& tail) {
    // The first argument after the script is its $0, so the tail reaches printf without being read
    // as shell code.
    return shell("head -c " + std::to_string(count) + " /dev/zero | tr '\\0' x; printf %s \"$0\"")
        .arg(tail);
}

process::Command floods() {
    return shell("exec yes");
}

process::Command crashes() {
    return shell("kill -SEGV $$");
}

std::string crashes_shown() {
    return "/bin/sh -c \"kill -SEGV $$\"";
}

std::string output_limit_end() {
    return "killed by SIGKILL";
}

std::error_code missing_program_error() {
    return std::make_error_code(std::errc::no_such_file_or_directory);
}

// Exit code 139 is 128 + 11, what a shell reports for SIGSEGV, yet here it is a plain exit.
std::vector<Ending> endings() {
    return {{"segv", shell("kill -SEGV $$"), SIGSEGV},
            {"abort", shell("kill -ABRT $$"), SIGABRT},
            {"bus", shell("kill -BUS $$"), SIGBUS},
            {"fpe", shell("kill -FPE $$"), SIGFPE},
            {"ill", shell("kill -ILL $$"), SIGILL},
            {"sys", shell("kill -SYS $$"), SIGSYS},
            {"trap", shell("kill -TRAP $$"), SIGTRAP},
            {"term", shell("kill -TERM $$"), std::nullopt},
            {"kill", shell("kill -KILL $$"), std::nullopt},
            {"exit_code", shell("exit 139"), std::nullopt},
            {"time_limit", sleeps(), std::nullopt, std::chrono::seconds(1)}};
}

}  // namespace child_commands
