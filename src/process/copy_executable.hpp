// A private copy of an executable for children to start.
#pragma once

#include <filesystem>

#include "platform/system_result.hpp"

namespace process {

// Copies an executable file, replacing `to` whole (even while it is being executed),
// so that no concurrently spawned child can keep the copy open for writing (which
// would make executing it fail). A source that cannot be read is named in the error;
// any other failure names `to`, with operation "write the copy".
platform::SystemResult<void> copy_executable(const std::filesystem::path& from,
                                             const std::filesystem::path& to);

}  // namespace process
