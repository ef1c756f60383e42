// Internal to the Windows back ends: what a PipeEnd holds there, so that the back end
// that makes a pipe can hand its ends to owners.
#pragma once

#include "platform/handle_windows.hpp"
#include "platform/pipe_end.hpp"

namespace platform::windows {

PipeEnd owned_pipe_end(UniqueHandle pipe);

}  // namespace platform::windows
