// Signal 0 checks for the process and sends nothing; a refusal for permission
// still shows that it exists.
#include <signal.h>

#include <cerrno>

#include "platform/process_exists.hpp"

namespace platform {

bool process_exists(ProcessId pid) {
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

}  // namespace platform
