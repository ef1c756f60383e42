// Verbs on a child this process started (spawn.hpp) and has not reaped yet, through
// its owner (child_handle.hpp). Until it is reaped its id stays reserved for it, so
// none of these can reach another process; reaping empties the owner, releasing the
// id. On Windows an exception that ended the child (0xC0000005, an access violation)
// is given as the signal the C library raises for it (SIGSEGV), so that it reads as
// ending by a fault there too; a child that was killed (kill_child) ends with exit
// code 137, what a shell reports for SIGKILL. Windows has no request that any
// console program heeds to end, sent to it alone, so there asking to end is ending,
// with exit code 143, what a shell reports for SIGTERM.
#pragma once

#include <optional>

#include "platform/child_handle.hpp"
#include "platform/system_result.hpp"

namespace platform {

// How a child ended: with an exit code, or by a signal; neither when that could not
// be learnt.
struct ChildEnd {
    std::optional<int> exit_code;
    std::optional<int> signal;
};

// Waits for the child to end and reaps it.
ChildEnd reap(ChildHandle& child);

// Reaps the child if it has ended, without waiting: absent while it runs. An error
// when there is no such child to wait for.
SystemResult<std::optional<ChildEnd>> reap_if_ended(ChildHandle& child);

// Waits for the child to end and gives the signal that ended it (absent when it
// exited, or its end could not be learnt), leaving it unreaped.
std::optional<int> ending_signal(const ChildHandle& child);

// Asks the child to end, as a service manager's stop does; it decides how.
void ask_child_to_end(const ChildHandle& child);

// Ends the child at once.
void kill_child(const ChildHandle& child);

}  // namespace platform
