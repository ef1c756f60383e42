// Internal to the Windows back ends: the job object that holds a child's group,
// made before the child runs (spawn_windows.cpp puts the child in it).
#pragma once

#include "platform/handle_windows.hpp"
#include "platform/process_group.hpp"
#include "platform/system_result.hpp"

namespace platform::windows {

// Whether a process in a job may start a new session (spawn_windows.cpp) that leaves
// it, as setsid leaves a process group; a job meant to hold everything its processes
// start, at any depth, lets none leave.
enum class Breakaway { allowed, refused };

// A job that ends every process in it once its last handle is closed when
// `ends_with_owner`, and lets them be otherwise.
SystemResult<UniqueHandle> make_job(bool ends_with_owner, Breakaway breakaway);

ChildGroup owned_group(ProcessId leader, UniqueHandle job);

}  // namespace platform::windows
