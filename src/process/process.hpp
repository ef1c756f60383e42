// Child processes for the harness and its cases: runs a program and captures what it
// says, and copies an executable so that such runs can start the copy. The child
// gets this process's environment less the command's removals plus its variables,
// an empty standard input, no descriptor beyond the standard three, and its own
// process group; standard output and standard error are read
// whole and separately while it runs. A time limit kills the whole group, then
// reaps the child, as does an interrupted run; a child that ends by itself is reaped
// and what it left running in its group is not touched: that is handed back as the
// run's ProcessGroup, ended when its last owner lets go. Each captured stream keeps
// its first and last bytes (see kept_bytes_per_stream); the rest is read, counted
// and dropped, so the child never blocks on a full pipe, up to the command's output
// limit: a child that writes more to either stream has its group killed at once.
// Errors: every call that can fail returns a platform::SystemResult naming what was
// attempted and the program or file concerned; a child that ran is never an error,
// whatever its exit code.
#pragma once

#include "process/copy_executable.hpp"
#include "process/process_group.hpp"
#include "process/run.hpp"
