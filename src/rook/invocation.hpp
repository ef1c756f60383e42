// What every command may know about how rook.exe was started.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "rook/environment.hpp"

namespace rook {

struct Invocation {
    std::vector<std::string> args;  // the whole argument vector, program name first
    Environment environment;
    std::optional<std::filesystem::path> running_executable;
    pid_t self = 0;
};

}  // namespace rook
