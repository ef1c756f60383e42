// A process object can be opened while the process runs and, once it has ended, for
// as long as some handle on it is open (the counterpart of an unreaped child); a
// refusal for access shows that it exists all the same.
#include <windows.h>

#include "platform/handle_windows.hpp"
#include "platform/process_exists.hpp"

namespace platform {

bool process_exists(ProcessId pid) {
    if (pid < 1) {
        return false;
    }
    const windows::UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    return process || GetLastError() == ERROR_ACCESS_DENIED;
}

}  // namespace platform
