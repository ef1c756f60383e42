// Opening a file or directory to changes by every user of the system, as a careless
// install does, so that what refuses such files can be shown refusing them. What it
// allowed before stays allowed. The error of the system when that cannot be done.
//
// Back ends: on POSIX systems the write bit for others is added to the mode; on
// Windows an entry allowing Everyone to write is added to the DACL.
#pragma once

#include <filesystem>

#include "platform/system_result.hpp"

namespace platform {

SystemResult<void> let_everyone_write(const std::filesystem::path& path);

}  // namespace platform
