// rook.exe's entry. Before any command runs, and unless the loop guard is set, the
// invocation is replaced by the newer executable the manifest offers: the
// trampoline, with the same arguments and the environment plus
// BIX_TRAMPOLINE_GUARD=1. Otherwise the command line is parsed and the command runs
// here, with termination requests recorded rather than fatal.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "posix/posix.hpp"
#include "rook/dispatch.hpp"
#include "rook/handoff_target.hpp"
#include "rook/invocation.hpp"

namespace rook {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> forwarded_arguments(const std::vector<std::string>& args,
                                             const fs::path& target) {
    std::vector<std::string> forwarded = args;
    if (forwarded.empty()) {
        forwarded.emplace_back();
    }
    forwarded.front() = target.string();
    return forwarded;
}

// Returns only when execve fails, with its errno.
int exec_replacing_this_process(const fs::path& target, const std::vector<std::string>& args) {
    const posix::ExecBlock argv(forwarded_arguments(args, target));
    const posix::ExecBlock envp(
        posix::environment_with({{std::string(trampoline_guard_variable), "1"}}));
    ::execve(target.c_str(), argv.data(), envp.data());
    return errno;
}

// Returns only when there is nothing to hand over to or the exec failed; a failure
// is reported and the command then runs here.
void run_trampoline(const std::vector<std::string>& args, const Environment& environment,
                    const fs::path& running_executable, std::ostream& err) {
#ifdef ROOK_FAULT_NO_TRAMPOLINE
    return;
#endif
#ifdef ROOK_FAULT_TRAMPOLINE_CHATTER
    if (environment.trampoline_guard) {
        err << "trampoline: guard set, staying here" << std::endl;
    }
#endif
#ifdef ROOK_FAULT_GUARD_IGNORED
    if (!environment.home) {
#else
    if (environment.trampoline_guard || !environment.home) {
#endif
        return;
    }
    const std::optional<fs::path> target = handoff_target(*environment.home, running_executable);
    if (!target) {
#ifdef ROOK_FAULT_TRAMPOLINE_CHATTER
        err << "trampoline: nothing to hand over to" << std::endl;
#endif
#ifdef ROOK_FAULT_HANDOFF_NONE_ANNOUNCED
        err << "HANDOFF: none" << std::endl;
#endif
        return;
    }
#ifdef ROOK_FAULT_MARKER_WITHOUT_TARGET
    err << "HANDOFF: trampoline -> newer build" << std::endl;
#endif
#ifdef ROOK_FAULT_MARKER_NAMES_RUNNING_FILE
    err << "HANDOFF: trampoline -> " << running_executable.string() << std::endl;
#endif
#if !defined(ROOK_FAULT_MARKER_WITHOUT_TARGET) && !defined(ROOK_FAULT_MARKER_NAMES_RUNNING_FILE)
    err << "HANDOFF: trampoline -> " << target->string() << std::endl;
#endif
#ifdef ROOK_FAULT_TRAMPOLINE_EXEC_FAILS
    const int exec_error = exec_replacing_this_process(target->parent_path(), args);
#else
    const int exec_error = exec_replacing_this_process(*target, args);
#endif
    err << "trampoline exec failed: " << std::strerror(exec_error) << std::endl;
}

}  // namespace
}  // namespace rook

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
    if (invocation.running_executable) {
        rook::run_trampoline(invocation.args, invocation.environment,
                             *invocation.running_executable, std::cerr);
    }
    rook::termination::install_handler();
    return rook::run_command_line(invocation, rook::Io{std::cout, std::cerr});
}
