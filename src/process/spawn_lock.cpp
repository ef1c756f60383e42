#include "process/spawn_lock.hpp"

namespace process::detail {

// Process-wide on purpose: the descriptor table it guards is process-wide.
std::shared_mutex& spawn_lock() {
    static std::shared_mutex lock;
    return lock;
}

}  // namespace process::detail
