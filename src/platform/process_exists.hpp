// Whether a process exists, asked without disturbing it.
#pragma once

#include "platform/native.hpp"

namespace platform {

// True while a process with this id exists, also one this process may not signal
// and one that has ended but is not reaped yet; false for ids below 1.
bool process_exists(ProcessId pid);

}  // namespace platform
