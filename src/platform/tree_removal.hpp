// Removing a directory tree that its own contents cannot steer elsewhere: a symbolic
// link (or any other entry that leads out of the tree) is removed as itself and
// never entered, even if an entry is swapped for one while the removal runs, and an
// entry left without permission for its owner is opened up only as far as its
// removal needs. Each back end says how it keeps to that.
#pragma once

#include <filesystem>

#include "platform/system_result.hpp"

namespace platform {

// Removes `root` and everything below it; a missing `root` is no error. A root that
// names no entry ("/", "..") fails with invalid_argument. The error is the first that
// kept something in place, naming `root` with operation "remove".
SystemResult<void> remove_tree(const std::filesystem::path& root);

}  // namespace platform
