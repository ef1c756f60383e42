// The types in which the platform interfaces name what belongs to the system, so that
// each back end fills them with its own: a process id is a pid_t on POSIX systems and
// a DWORD on Windows. Nothing here can fail.
#pragma once

#ifndef _WIN32
#include <sys/types.h>
#endif

namespace platform {

#ifdef _WIN32
// DWORD, spelt without <windows.h>.
using ProcessId = unsigned long;
#else
using ProcessId = pid_t;
#endif

}  // namespace platform
