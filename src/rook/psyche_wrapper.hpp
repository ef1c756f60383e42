// The live agent's background loop, run as the hidden command
// `_psyche-wrapper ID PERIOD GEN SESSION [PULSE]` that `live start` spawns detached.
// It lives until it is asked to end (SIGTERM/SIGINT) or until the agent's psyche
// perch disappears, checked every 500 ms, so a removed data home never leaves it
// running. On a requested end the psyche perch stops claiming to be ready.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rook/invocation.hpp"
#include "rook/io.hpp"

namespace rook {

inline constexpr std::string_view psyche_wrapper_command = "_psyche-wrapper";

struct WrapperRequest {
    std::string id;
    std::uint64_t period = 0;
    std::uint32_t gen = 0;
    std::string session_name;
    bool pulse_psyche = false;
};

// The arguments after the program name that start the loop for `request`.
std::vector<std::string> wrapper_arguments(const WrapperRequest& request);

// Whether an argument vector (program name first) is the loop of agent `id`; guards
// against signalling an unrelated process that reused a recorded pid.
bool is_wrapper_command_line(const std::vector<std::string>& command_line, std::string_view id);

int run_psyche_wrapper(const WrapperRequest& request, const Invocation& invocation, Io io);

}  // namespace rook
