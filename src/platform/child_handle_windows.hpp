// Internal to the Windows back ends: what a ChildHandle holds there, so that the back
// end that starts a child can hand its process handle to an owner.
#pragma once

#include <windows.h>

#include "platform/child_handle.hpp"
#include "platform/handle_windows.hpp"

namespace platform::windows {

ChildHandle owned_child(ProcessId pid, UniqueHandle process);

}  // namespace platform::windows
