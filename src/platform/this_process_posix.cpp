#include <sys/types.h>
#include <unistd.h>

#include <type_traits>

#include "platform/this_process.hpp"

namespace platform {

// The neutral process id is spelt without the system's headers; every POSIX back end
// hands pids through it unconverted.
static_assert(std::is_same_v<ProcessId, pid_t>, "pid_t is not the ProcessId of POSIX systems");

ProcessId this_process_id() {
    return ::getpid();
}

}  // namespace platform
