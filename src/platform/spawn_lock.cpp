#include "platform/spawn_lock.hpp"

namespace platform {

// Process-wide on purpose: the descriptor table it guards is process-wide.
std::shared_mutex& spawn_lock() {
    static std::shared_mutex lock;
    return lock;
}

}  // namespace platform
