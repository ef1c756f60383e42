// Opening a directory that its owner may not read or search, as a tree removal
// must: without following a symbolic link in its place, and without changing the
// mode of anything but a directory. Each back end says how it keeps to that. A
// helper of the POSIX back ends (it speaks in descriptors), not part of the seam.
#pragma once

#include <string>

#include "posix/posix.hpp"
#include "platform/system_result.hpp"

namespace platform {

// Grants the owner read, write and search on the directory `name` in the open
// directory `parent`, then opens it for listing (read-only, close-on-exec). Fails
// with ENOTDIR when `name` is not a directory, refusing a symbolic link (to a
// directory or not) without touching its target; with EBUSY when the entry was
// replaced while this ran; otherwise with the error of the step that failed.
SystemResult<posix::UniqueFd> open_directory_with_owner_access(int parent, const std::string& name);

}  // namespace platform
