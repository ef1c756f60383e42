// Removing a directory tree that its own contents cannot steer elsewhere.
#pragma once

#include <filesystem>
#include <system_error>

namespace tempdir {

// Removes `root` and everything below it without following symbolic links; a
// missing `root` is no error.
std::error_code remove_tree(const std::filesystem::path& root);

}  // namespace tempdir
