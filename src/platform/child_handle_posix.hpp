// Internal to the POSIX back ends: the hold on a child there, which is its id alone.
#pragma once

#include "platform/child_handle.hpp"

namespace platform {

ChildHandle held_child(ProcessId pid);

}  // namespace platform
