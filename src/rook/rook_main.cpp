// rook.exe's entry. Before any command runs, and unless the loop guard is set, the
// invocation is replaced by the newer executable the manifest offers: the
// trampoline, with the same arguments and the environment plus
// BIX_TRAMPOLINE_GUARD=1. Otherwise the command line is parsed and the command runs
// here, with termination requests recorded rather than fatal.
#include <iostream>

#include "platform/process_replacement.hpp"
#include "platform/this_process.hpp"
#include "rook/dispatch.hpp"
#include "rook/handoff_target.hpp"
#include "rook/invocation.hpp"
#include "rook/printable.hpp"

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

// Returns only when the replacement fails, with why.
platform::SystemError exec_replacing_this_process(const fs::path& target,
                                                  const std::vector<std::string>& args) {
    return platform::replace_this_process(target, forwarded_arguments(args, target),
                                          {{std::string(trampoline_guard_variable), "1"}});
}

// Returns only when there is nothing to hand over to or the exec failed; a failure
// is reported and the command then runs here.
void run_trampoline(const std::vector<std::string>& args, const Environment& environment,
                    const fs::path& running_executable, std::ostream& err) {
    if (environment.trampoline_guard || !environment.home) {
        return;
    }
    const std::optional<fs::path> target =
        handoff_target(*environment.home, running_executable, err);
    if (!target) {
        return;
    }
    err << "HANDOFF: trampoline -> " << printable(target->string()) << std::endl;
    const platform::SystemError exec_error = exec_replacing_this_process(*target, args);
    err << "trampoline exec failed: " << exec_error.code.message() << std::endl;
}

}  // namespace
}  // namespace rook

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    std::optional<std::filesystem::path> running_executable =
        rook::running_executable(args, rook::process_variable);
    rook::Invocation invocation{std::move(args), rook::read_environment(rook::process_variable),
                                std::move(running_executable), platform::this_process_id()};
    if (invocation.running_executable) {
        rook::run_trampoline(invocation.args, invocation.environment,
                             *invocation.running_executable, std::cerr);
    }
    rook::termination::install_handler();
    return rook::run_command_line(invocation, rook::Io{std::cout, std::cerr});
}
