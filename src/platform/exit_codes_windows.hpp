// Internal to the Windows back ends: the exit codes this program gives the processes
// it ends, what a shell reports for SIGKILL and SIGTERM, so that a report reads alike
// on every system.
#pragma once

#include <windows.h>

namespace platform::windows {

inline constexpr UINT killed_exit_code = 137;
inline constexpr UINT terminated_exit_code = 143;

}  // namespace platform::windows
