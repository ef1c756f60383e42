// The listening poll that the marker-variable cases run: one delivery round
// (`--once`) with a given pulse interval, on the agent's own perch or on its psyche
// perch.
#pragma once

#include <string_view>

#include "process/process.hpp"

namespace handoff_integration {

enum class PollPerch { own, psyche };

// Appends `poll <agent_id> listen --once [--psyche] --pulse-interval <pulse_interval>`
// to the arguments of `command` and returns it.
process::Command& poll_listen_once(process::Command& command, std::string_view agent_id,
                                   std::string_view pulse_interval,
                                   PollPerch perch = PollPerch::own);

}  // namespace handoff_integration
