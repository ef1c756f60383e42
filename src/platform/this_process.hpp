// What this process is to the system. Nothing here can fail.
#pragma once

#include "platform/native.hpp"

namespace platform {

// The id by which other processes find this one.
ProcessId this_process_id();

}  // namespace platform
