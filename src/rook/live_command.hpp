// The live agent commands, `live start ID` and `live stop ID | --all`.
// Start lays out the agent's perch and its nested psyche perch (moving a flat one
// left by older versions into place), starts the background loop detached, records
// its pid (as "wrapper_pid" in the agent's info.json, as the psyche perch's listener
// pid) and marks the psyche perch ready; it returns at once.
// Stop ends a recorded loop that is verifiably ours (SIGTERM, then SIGKILL after a
// bounded wait) and removes the `ready` markers; an agent that is not running is no
// error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "rook/invocation.hpp"

namespace rook {

inline constexpr std::uint64_t default_wrapper_period_seconds = 480;

struct LiveStartRequest {
    std::string id;
    std::optional<std::uint64_t> period;
    bool pulse_psyche = false;
};

struct LiveStopRequest {
    std::optional<std::string> id;
    bool all = false;
};

int run_live_start(const LiveStartRequest& request, const Invocation& invocation, Io io);
int run_live_stop(const LiveStopRequest& request, const Invocation& invocation, Io io);

}  // namespace rook
