#include "handoff_integration/live_agent.hpp"

#include <chrono>

#include "handoff_integration/child_run.hpp"
#include "handoff_integration/sandbox.hpp"

namespace handoff_integration {

void live_stop(const std::filesystem::path& home, std::string_view agent_id) noexcept {
    try {
        process::Command command = sandbox_env(home);
        command.arg("live").arg("stop").arg(std::string(agent_id));
        command.time_limit = std::chrono::seconds(10);
        // No stop token: an interrupted case must still stop its agent, and the
        // 10-second limit already bounds the wait.
        run_for_clean_up(command);
    } catch (...) {
        // Stopping is best effort; a case must not fail, or terminate, because of it.
    }
}

}  // namespace handoff_integration
