// Internal to the POSIX back ends: the hold on a group there, which is its leader's
// id alone.
#pragma once

#include "platform/process_group.hpp"

namespace platform {

ChildGroup held_group(ProcessId leader);

}  // namespace platform
