/*
 * Gathers arguments, environment, executable path and pid into one Invocation, offers it to the
 * trampoline, then runs the command line and exits with its result.
 */
#include <unistd.h>

#include <iostream>

#include "rook/dispatch.hpp"
#include "rook/running_executable.hpp"
#include "rook/termination_signal.hpp"
#include "rook/trampoline.hpp"

int main(int argc, char** argv) {
#ifdef ROOK_FAULT_NEVER_EXITS
    while (true) {
        ::pause();
    }
#endif
#ifdef ROOK_FAULT_INVALID_UTF8
    std::cout << "\xff\xfe ";
    std::cerr << "\xc3\x28 \xed\xa0\x80 ";
#endif
    rook::Invocation invocation{std::vector<std::string>(argv, argv + argc),
                                rook::read_environment(rook::process_variable),
                                rook::running_executable(), ::getpid()};
    // Skipped when the path is unknown, since the trampoline needs it; if the trampoline returns,
    // this process carries on with the command itself.
    if (invocation.running_executable) {
        rook::run_trampoline(invocation.args, invocation.environment,
                             *invocation.running_executable, std::cerr);
    }
    rook::termination::install_handler();
    return rook::run_command_line(invocation, rook::Io{std::cout, std::cerr});
}
