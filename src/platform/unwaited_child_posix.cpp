// Shared by the Linux and portable process-handle back ends: reaching one's own
// child by its pid is safe on every POSIX system.
#include <signal.h>

#include "platform/process_handle.hpp"

namespace platform {

SystemResult<void> kill_unwaited_child(ProcessId child) {
    if (::kill(child, SIGKILL) != 0) {
        return failed("kill process " + std::to_string(child));
    }
    return {};
}

}  // namespace platform
