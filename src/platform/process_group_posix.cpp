// A POSIX process group, whose id is its leader's; SIGKILL to the negative id reaches
// every member.
#include <signal.h>

#include "platform/process_exists.hpp"
#include "platform/process_group.hpp"

namespace platform {

void kill_process_group(ProcessId leader) {
    if (leader > 0) {
        ::kill(-leader, SIGKILL);
    }
}

void kill_leaderless_group(ProcessId leader) {
    if (leader > 0 && !process_exists(leader)) {
        ::kill(-leader, SIGKILL);
    }
}

}  // namespace platform
