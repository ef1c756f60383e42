// The lock that keeps a descriptor open for writing from leaking into a child while
// it is being spawned: a child holding such a descriptor makes executing that file
// fail with ETXTBSY. Spawns hold it shared around posix_spawn; copy_executable holds
// it exclusive while its destination is open for writing.
#pragma once

#include <shared_mutex>

namespace process::detail {

std::shared_mutex& spawn_lock();

}  // namespace process::detail
