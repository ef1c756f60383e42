#include "rook/psyche_wrapper.hpp"

#include <poll.h>

#include <system_error>

#include "rook/data_home.hpp"
#include "rook/exit_codes.hpp"
#include "rook/psyche_layout.hpp"
#include "rook/rook_id.hpp"
#include "rook/termination_signal.hpp"

namespace rook {
namespace {

namespace fs = std::filesystem;

constexpr int perch_check_interval_ms = 500;

bool still_exists(const fs::path& dir) {
    std::error_code error;
    return fs::is_directory(dir, error);
}

// Returns early when a signal arrives.
void pause_between_checks() {
    ::poll(nullptr, 0, perch_check_interval_ms);
}

}  // namespace

std::vector<std::string> wrapper_arguments(const WrapperRequest& request) {
    return {std::string(psyche_wrapper_command),
            request.id,
            std::to_string(request.period),
            std::to_string(request.gen),
            request.session_name,
            request.pulse_psyche ? "1" : "0"};
}

bool is_wrapper_command_line(const std::vector<std::string>& command_line, std::string_view id) {
    return command_line.size() >= 3 && command_line[1] == psyche_wrapper_command &&
           command_line[2] == id;
}

int run_psyche_wrapper(const WrapperRequest& request, const Invocation& invocation, Io io) {
    if (std::optional<Error> problem = id_problem(request.id)) {
        io.err << "_psyche-wrapper: " << problem->message << std::endl;
        return exit_code::usage;
    }
    const Result<fs::path> rookery = rookery_of(invocation.environment);
    if (failed(rookery)) {
        io.err << "_psyche-wrapper: " << error_of(rookery).message << std::endl;
        return exit_code::failure;
    }
    const Perch psyche = psyche_perch(std::get<fs::path>(rookery), request.id);
    while (still_exists(psyche.dir)) {
        if (termination::requested()) {
            clear_ready(psyche);
            return exit_code::ok;
        }
        pause_between_checks();
    }
    return exit_code::ok;
}

}  // namespace rook
