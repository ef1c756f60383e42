#include <windows.h>

#include <type_traits>

#include "platform/this_process.hpp"

namespace platform {

// The neutral process id is spelt without <windows.h>; it must be the system's own.
static_assert(std::is_same_v<ProcessId, DWORD>, "DWORD is not the ProcessId of Windows");

ProcessId this_process_id() {
    return GetCurrentProcessId();
}

}  // namespace platform
