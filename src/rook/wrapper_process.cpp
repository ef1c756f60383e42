/*
 * Finds, confirms and ends an agent's background loop by its pid alone, polling is_running because
 * a process that is not a child cannot be waited for. The pid comes from the agent's info record
 * and counts only when the command line names the same agent.
 */
#include "rook/wrapper_process.hpp"

#include <signal.h>

#include <thread>

#include "rook/perch.hpp"
#include "rook/process_probe.hpp"
#include "rook/psyche_wrapper.hpp"

namespace rook {
namespace {

using Clock = std::chrono::steady_clock;

bool gone_within(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    // The process is looked at before the clock, so a limit of zero still gets one look.
    while (is_running(pid)) {
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace

std::optional<pid_t> running_wrapper_of(const std::filesystem::path& rookery, std::string_view id) {
    const Result<InfoRecord> info = read_info(perch_in(rookery, id));
    if (failed(info)) {
        return std::nullopt;
    }
    const std::optional<pid_t> pid = std::get<InfoRecord>(info).wrapper_pid;
    // The tests run from left to right, so the pid is known to be present before it is used.
    if (!pid || !is_running(*pid) || !is_wrapper_command_line(command_line_of(*pid), id)) {
        return std::nullopt;
    }
    return pid;
}

bool await_wrapper_identity(pid_t pid, std::string_view id, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (is_running(pid)) {
        if (is_wrapper_command_line(command_line_of(pid), id)) {
            return true;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The process ended before it showed the expected command line.
    return false;
}

bool end_process(pid_t pid, EndLimits limits) {
    ::kill(pid, SIGTERM);
    if (gone_within(pid, limits.after_term)) {
        return true;
    }
    ::kill(pid, SIGKILL);
    return gone_within(pid, limits.after_kill);
}

}  // namespace rook
