/*
 * Adds the poll arguments to the caller's command in place. The returned reference is that same
 * command, so the environment must be set on it before the run, not on a copy.
 */
#include "handoff_integration/poll_command.hpp"

#include <string>

namespace handoff_integration {

process::Command& poll_listen_once(process::Command& command, std::string_view agent_id,
                                   std::string_view pulse_interval, PollPerch perch) {
    command.arg("poll").arg(std::string(agent_id)).arg("listen").arg("--once");
    if (perch == PollPerch::psyche) {
        command.arg("--psyche");
    }
    return command.arg("--pulse-interval").arg(std::string(pulse_interval));
}

}  // namespace handoff_integration
