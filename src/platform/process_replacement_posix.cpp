/*
 * Builds the argument and environment arrays, then makes a single execve call that, on success,
 * discards them with the old image.
 */
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/process_replacement.hpp"
#include "posix/posix.hpp"

namespace platform {

SystemError replace_this_process(const std::filesystem::path& program,
                                 const std::vector<std::string>& args,
                                 const EnvironmentAdditions& additions) {
    const posix::ExecBlock argv(args);
    const posix::ExecBlock envp(posix::environment_with(additions));
    ::execve(program.c_str(), argv.data(), envp.data());
    // Reached only if execve failed; braces evaluate left to right, so the error is fetched first.
    return SystemError{posix::last_error(), "run", program};
}

}  // namespace platform
