// Where the running program's file lives, as the kernel reports it.
#pragma once

#include <filesystem>
#include <optional>

namespace rook {

// Absent when /proc/self/exe cannot be read.
std::optional<std::filesystem::path> running_executable();

}  // namespace rook
