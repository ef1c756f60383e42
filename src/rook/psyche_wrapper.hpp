// The live agent's background loop, run as the hidden command
// `_psyche-wrapper ID PERIOD GEN SESSION [PULSE]` that `live start` spawns detached.
// It lives until it is asked to end (SIGTERM/SIGINT) or until the agent's psyche
// perch disappears, checked every 500 ms, so a removed data home never leaves it
// running. On a requested end the psyche perch stops claiming to be ready.
// Finding and ending a loop: it is not our child (it runs in a session of its own),
// so ending it means signalling and then watching it, both through a handle opened
// before its identity is checked, so a reused pid is never signalled.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process_handle.hpp"
#include "rook/invocation.hpp"

namespace rook {

using platform::ProcessHandle;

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

// The process recorded for agent `id`, when it is running and is verifiably the
// loop of this agent.
std::optional<ProcessHandle> running_wrapper_of(const std::filesystem::path& rookery,
                                                std::string_view id);

// Waits until a just-started loop shows its own command line (the kernel lets the
// starter go on before exec has finished laying out the arguments), and confirms it
// as what later signals through `process` check. False when it ended instead or
// `limit` passed.
bool await_wrapper_identity(ProcessHandle& process, std::string_view id,
                            std::chrono::milliseconds limit);

struct EndLimits {
    std::chrono::milliseconds after_term{3000};
    std::chrono::milliseconds after_kill{2000};
};

// Asks it to end, waits up to `after_term`, then kills it and waits up to
// `after_kill`. True once the process is gone.
bool end_process(const ProcessHandle& process, EndLimits limits = {});

}  // namespace rook
