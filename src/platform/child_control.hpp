// Verbs on a child this process started (spawn.hpp) and has not reaped yet. Until it
// is reaped its id stays reserved for it, so none of these can reach another process;
// reaping releases the id, and with it every later use of it.
#pragma once

#include <optional>

#include "platform/native.hpp"
#include "platform/system_result.hpp"

namespace platform {

// How a child ended: with an exit code, or by a signal; neither when that could not
// be learnt.
struct ChildEnd {
    std::optional<int> exit_code;
    std::optional<int> signal;
};

// Waits for the child to end and reaps it.
ChildEnd reap(ProcessId child);

// Reaps the child if it has ended, without waiting: absent while it runs. An error
// when there is no such child to wait for.
SystemResult<std::optional<ChildEnd>> reap_if_ended(ProcessId child);

// Waits for the child to end and gives the signal that ended it (absent when it
// exited, or its end could not be learnt), leaving it unreaped.
std::optional<int> ending_signal(ProcessId child);

// Asks the child to end, as a service manager's stop does; it decides how.
void ask_child_to_end(ProcessId child);

// Ends the child at once.
void kill_child(ProcessId child);

}  // namespace platform
