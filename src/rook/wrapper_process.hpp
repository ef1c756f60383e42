// Finding and ending an agent's background loop. The loop is not our child (it runs
// in a session of its own), so ending it means signalling and then watching the pid.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>

namespace rook {

// The pid recorded for agent `id`, when that process is running and is verifiably
// the loop of this agent.
std::optional<pid_t> running_wrapper_of(const std::filesystem::path& rookery, std::string_view id);

// Waits until a just-started loop shows its own command line (the kernel lets the
// starter go on before exec has finished laying out the arguments). False when it
// ended instead or `limit` passed.
bool await_wrapper_identity(pid_t pid, std::string_view id, std::chrono::milliseconds limit);

struct EndLimits {
    std::chrono::milliseconds after_term{3000};
    std::chrono::milliseconds after_kill{2000};
};

// SIGTERM, wait up to `after_term`, then SIGKILL and wait up to `after_kill`. True
// once the process is gone.
bool end_process(pid_t pid, EndLimits limits = {});

}  // namespace rook
