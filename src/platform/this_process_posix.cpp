#include <unistd.h>

#include "platform/this_process.hpp"

namespace platform {

ProcessId this_process_id() {
    return ::getpid();
}

}  // namespace platform
