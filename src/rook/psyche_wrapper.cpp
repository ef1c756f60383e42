#include "rook/psyche_wrapper.hpp"

#include <system_error>
#include <thread>

#include "platform/termination_requests.hpp"
#include "rook/process_probe.hpp"
#include "rook/psyche_perch.hpp"
#include "rook/rookery.hpp"

namespace rook {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds perch_check_interval{500};

bool still_exists(const fs::path& dir) {
    std::error_code error;
    return fs::is_directory(dir, error);
}

// Returns early when asked to end.
void pause_between_checks() {
    platform::sleep_unless_asked_to_end(perch_check_interval);
}

}  // namespace

std::vector<std::string> wrapper_arguments(const WrapperRequest& request) {
    // The order is relied on: with the program name in front, the command lands at index 1 and the
    // id at index 2.
    return {std::string(psyche_wrapper_command),
            request.id,
            std::to_string(request.period),
            std::to_string(request.gen),
            request.session_name,
            request.pulse_psyche ? "1" : "0"};
}

bool is_wrapper_command_line(const std::vector<std::string>& command_line, std::string_view id) {
    // The size test comes first because an unknown command line is empty. Period, gen and session
    // are not compared, so a loop started with other settings still matches.
    return command_line.size() >= 3 && command_line[1] == psyche_wrapper_command &&
           command_line[2] == id;
}

int run_psyche_wrapper(const WrapperRequest& request, const Invocation& invocation, Io io) {
    const Opening opening =
        open_rookery(psyche_wrapper_command, check_id(request.id), invocation, io);
    if (!opening.rookery) {
        return opening.exit_code;
    }
    const Perch psyche = psyche_perch(*opening.rookery, request.id);
    while (still_exists(psyche.dir)) {
        if (termination::requested()) {
            clear_ready(psyche);
            return exit_code::ok;
        }
        // A signal that lands just before this wait is noticed after at most one interval, 500 ms.
        pause_between_checks();
    }
    return exit_code::ok;
}

std::optional<ProcessHandle> running_wrapper_of(const std::filesystem::path& rookery,
                                                std::string_view id) {
    const Result<InfoRecord> info = read_info(perch_in(rookery, id));
    if (!info || !info.value().wrapper_pid) {
        return std::nullopt;
    }
    platform::SystemResult<ProcessHandle> process = ProcessHandle::open(*info.value().wrapper_pid);
    if (!process || process->has_ended() ||
        !is_wrapper_command_line(command_line_of(process->pid()), id)) {
        return std::nullopt;
    }
    return std::move(process).value();
}

bool await_wrapper_identity(ProcessHandle& process, std::string_view id,
                            std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    const auto is_this_wrapper = [id](const std::vector<std::string>& command_line) {
        return is_wrapper_command_line(command_line, id);
    };
    // Looked at first: a loop that shows itself counts even when the look was slow.
    while (!process.confirm(is_this_wrapper)) {
        if (process.has_ended() || Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool end_process(const ProcessHandle& process, EndLimits limits) {
    // A refused request shows in the wait that follows it.
    (void)process.ask_to_end();
    if (process.ended_within(limits.after_term)) {
        return true;
    }
    (void)process.kill();
    return process.ended_within(limits.after_kill);
}

}  // namespace rook
