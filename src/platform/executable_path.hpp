// Where the running program's file lives, as a path free of links. Same-file checks
// compare it with other files, so a back end that cannot learn it gives nothing rather
// than a likely path, and callers then refuse whatever needed it.
//
// A back end that can ask the system does so (each says how). The portable one has
// only the program name the process was started with and finds the file the way exec
// would have: a name holding a '/' against the working directory at start-up, a bare
// name along PATH. It trusts that name: a parent that passes a misleading argv[0]
// misleads it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// `program_name` is argv[0], `search_path` the PATH this process started with.
std::optional<std::filesystem::path> running_executable(
    std::string_view program_name, const std::optional<std::string>& search_path);

// The file exec would run for `program_name`, resolved as above; absent when there is
// none, when the name is empty, or when a bare name meets no PATH.
std::optional<std::filesystem::path> resolve_program_name(
    std::string_view program_name, const std::optional<std::string>& search_path);

}  // namespace platform
