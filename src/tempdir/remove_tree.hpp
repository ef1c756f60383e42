// Removing a directory tree that its own contents cannot steer elsewhere.
#pragma once

#include <filesystem>

#include "platform/system_result.hpp"

namespace tempdir {

// Removes `root` and everything below it without following symbolic links; a
// missing `root` is no error. The error is the first that kept something in place.
platform::SystemResult<void> remove_tree(const std::filesystem::path& root);

}  // namespace tempdir
