// The lock that keeps a descriptor open for writing from leaking into a child while
// it is being spawned: a child holding such a descriptor, even for the moment before
// its exec closes it, makes executing that file fail with ETXTBSY, and a descriptor
// not yet close-on-exec would stay open in the child for good. Every spawn in this
// process holds it shared around the spawn itself; code that opens such descriptors
// (an executable being written, descriptors a back end marks close-on-exec only after
// opening them) holds it exclusive until they are closed or marked.
#pragma once

#include <shared_mutex>

namespace platform {

std::shared_mutex& spawn_lock();

}  // namespace platform
