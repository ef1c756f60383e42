// From an argument vector to a command's exit code: the command grammar parses it
// (help and version on standard output with exit 0, parse errors on standard error
// with exit 2), then the command runs. Commands and options this build does not
// carry are refused with a message and exit 1, never passed over in silence.
#pragma once

#include "rook/invocation.hpp"

namespace rook {

int run_command_line(const Invocation& invocation, Io io);

}  // namespace rook
