// A private copy of an executable for children to start.
#pragma once

#include <filesystem>

#include "platform/system_result.hpp"

namespace process {

// Copies an executable file so that no concurrently spawned child can keep a
// writable descriptor of it open (which would make executing it fail with ETXTBSY).
platform::SystemResult<void> copy_executable(const std::filesystem::path& from,
                                             const std::filesystem::path& to);

}  // namespace process
