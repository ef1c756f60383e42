// Stopping a live agent that `live start` left running in a sandbox home. It must
// happen on every way out of a case, before the home is removed, or the agent
// outlives its sandbox.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace handoff_integration {

// Runs `live stop <agent_id>` in the sandbox `home` for at most 10 seconds and
// ignores the outcome entirely, including a child that cannot be started.
void live_stop(const std::filesystem::path& home, std::string_view agent_id) noexcept;

// Calls live_stop when released. Declare it after the sandbox home it names, so
// that it runs before the home is removed.
class LiveAgentGuard {
  public:
    LiveAgentGuard(std::filesystem::path home, std::string agent_id)
        : home_(std::move(home)), agent_id_(std::move(agent_id)) {}
    LiveAgentGuard(const LiveAgentGuard&) = delete;
    LiveAgentGuard& operator=(const LiveAgentGuard&) = delete;
    ~LiveAgentGuard() { live_stop(home_, agent_id_); }

  private:
    std::filesystem::path home_;
    std::string agent_id_;
};

}  // namespace handoff_integration
