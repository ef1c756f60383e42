// A process group: a child started with Grouping::own_group (spawn.hpp) and every
// process it starts that stays in it, named by the child's id. The group can be
// ended as a whole, which a child's own helpers cannot escape by being orphaned.
#pragma once

#include "platform/native.hpp"

namespace platform {

// Ends every process in the group at once. While the leader is not reaped its id,
// and so the group's, cannot be reused; a group already gone is no error.
void kill_process_group(ProcessId leader);

// Ends what is left of the group once its leader has been reaped: the group's
// number cannot be taken by a new group while a member lives, and a live process
// that now holds the leader's id shows the group is empty and its number reused, so
// then nothing is done.
void kill_leaderless_group(ProcessId leader);

}  // namespace platform
