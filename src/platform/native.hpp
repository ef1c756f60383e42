// The types in which the platform interfaces name what belongs to the system, so that
// each back end fills them with its own: a process id is a pid_t on POSIX systems (an
// int on every one of them; the POSIX back ends check that) and a DWORD on Windows; a handle on something the system holds open for this process
// (a pipe end, a watch) is a descriptor on POSIX systems and a HANDLE on Windows.
// Nothing here can fail.
#pragma once

namespace platform {

#ifdef _WIN32
// DWORD, spelt without <windows.h>.
using ProcessId = unsigned long;
// HANDLE, spelt without <windows.h>.
using NativeHandle = void*;
inline constexpr NativeHandle no_handle = nullptr;
#else
using ProcessId = int;
using NativeHandle = int;
inline constexpr NativeHandle no_handle = -1;
#endif

}  // namespace platform
