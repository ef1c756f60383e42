// Removing a directory tree that its own contents cannot steer elsewhere, as the
// temporary-directory owner does; platform/tree_removal.hpp says how.
#pragma once

#include "platform/tree_removal.hpp"

namespace tempdir {

using platform::remove_tree;

}  // namespace tempdir
