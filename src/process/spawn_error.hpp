// The two ways a run gives no result: the system refused something (described the
// way the system describes its error codes), or the caller asked it to stop.
#pragma once

#include "process/run.hpp"

namespace process::detail {

// "No such file or directory (os error 2)" and the like.
SpawnError os_error(int error_number);

SpawnError interrupted();

}  // namespace process::detail
