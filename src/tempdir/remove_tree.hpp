// Removing a directory tree that its own contents cannot steer elsewhere.
#pragma once

#include <filesystem>

#include "posix/system_result.hpp"

namespace tempdir {

// Removes `root` and everything below it without following symbolic links; a
// missing `root` is no error. The error is the first that kept something in place.
posix::SystemResult<void> remove_tree(const std::filesystem::path& root);

}  // namespace tempdir
