// Handing this process over to another program, as a launcher does: the program
// runs with the given arguments, this process's environment with some variables
// added, and the same standard streams, and what it ends with is what the caller of
// this process sees.
//
// Back ends: the POSIX one replaces the process image (execve), so the program keeps
// this process's id.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/system_result.hpp"

namespace platform {

// Variables to add to the environment, or to replace in it: NAME, VALUE.
using EnvironmentAdditions = std::vector<std::pair<std::string, std::string>>;

// Runs `program` in place of this process with the argument vector `args` (program
// name first) and this process's environment with `additions` laid over it. Returns
// only when it could not, with why.
SystemError replace_this_process(const std::filesystem::path& program,
                                 const std::vector<std::string>& args,
                                 const EnvironmentAdditions& additions);

}  // namespace platform
