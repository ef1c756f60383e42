// Directories only their owner may enter (rwx------ on POSIX systems, whatever the
// defaults for new files would allow; on Windows a protected DACL for the user alone,
// given as the directory is made), made one at a time: the parent must exist.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/system_result.hpp"

namespace platform {

// Creates the directory `path`; an existing entry there fails with file_exists and
// is left as it is.
SystemResult<void> create_private_directory(const std::filesystem::path& path);

// Creates a new directory in the existing directory `base`, named `prefix` followed
// by a suffix no other directory there has; its path.
SystemResult<std::filesystem::path> create_unique_private_directory(
    const std::filesystem::path& base, std::string_view prefix);

// Where this system keeps temporary files: on POSIX systems TMPDIR when it is set and
// not empty, else the system's default; on Windows the user's temporary folder as the
// system names it (from TMP or TEMP, else the profile's).
std::filesystem::path system_temporary_directory();

}  // namespace platform
