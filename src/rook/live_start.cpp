/*
 * Brings up a live agent: validates its ids, finds the rookery, refuses if the agent's loop
 * already runs, then lays out the perches, spawns the loop and records it. Errors travel as
 * optionals, where an empty one means success, or inside a Result variant that must be tested with
 * failed() before std::get. Once the loop is spawned, the failure paths end it before returning,
 * so a failed start is not meant to leave a loop behind.
 */
#include <chrono>

#include "rook/child_process.hpp"
#include "rook/data_home.hpp"
#include "rook/exit_codes.hpp"
#include "rook/live_agent.hpp"
#include "rook/psyche_layout.hpp"
#include "rook/psyche_wrapper.hpp"
#include "rook/rook_id.hpp"
#include "rook/wrapper_process.hpp"

namespace rook {
namespace {

namespace fs = std::filesystem;

// Returns the first problem found, the agent's before the psyche's; an empty result means that
// both ids are usable.
std::optional<Error> start_problem(const LiveStartRequest& request) {
    if (std::optional<Error> problem = id_problem(request.id)) {
        return problem;
    }
    return id_problem(psyche_id(request.id));
}

std::optional<Error> lay_out_perches(const fs::path& rookery, std::string_view id) {
    // Relocation goes first, while the nested psyche directory has not yet been created by this
    // start.
    if (std::optional<Error> error = relocate_flat_psyche(rookery, id)) {
        return error;
    }
    if (std::optional<Error> error = lay_out(perch_in(rookery, id))) {
        return error;
    }
    return lay_out(psyche_perch(rookery, id));
}

WrapperRequest wrapper_for(const LiveStartRequest& request) {
    WrapperRequest wrapper;
    wrapper.id = request.id;
    // The default applies to an absent period only, so a requested 0 stays 0.
    wrapper.period = request.period.value_or(default_wrapper_period_seconds);
    wrapper.gen = 1;
    wrapper.session_name = request.id;
    wrapper.pulse_psyche = request.pulse_psyche;
    return wrapper;
}

// Writes the agent's record, then the psyche's, then the marker, and stops at the first error
// without undoing earlier writes. For wrapper pid 4200 the agent gets no listener pid, since the
// loop listens on the psyche perch; there 4200 is both listener and wrapper.
std::optional<Error> record_wrapper(const fs::path& rookery, std::string_view id, pid_t wrapper,
                                    const Invocation& invocation) {
    const std::string session = invocation.environment.session_id.value_or("");
    InfoRecord agent{std::string(id), utc_timestamp_now(), "live", std::nullopt, session, "live",
                     wrapper};
    InfoRecord psyche{psyche_id(id), agent.started, "poll", wrapper, session, "psyche", wrapper};
    if (std::optional<Error> error = write_info(perch_in(rookery, id), agent)) {
        return error;
    }
#ifdef ROOK_FAULT_PSYCHE_RECORD_ALSO_FLAT
    // With this switch defined, the same psyche record is also written to the flat location. That
    // copy gets no ready marker, and a failure here ends the function before the nested record is
    // written.
    const Perch flat_place{flat_psyche_dir(rookery, id)};
    if (std::optional<Error> error = lay_out(flat_place)) {
        return error;
    }
    if (std::optional<Error> error = write_info(flat_place, psyche)) {
        return error;
    }
#endif
    const Perch psyche_place = psyche_perch(rookery, id);
    if (std::optional<Error> error = write_info(psyche_place, psyche)) {
        return error;
    }
    // Marked after the record is written, because holding_listener reads the pid from the record
    // once it has seen the marker.
    return mark_ready(psyche_place);
}

int start_agent(const fs::path& rookery, const LiveStartRequest& request,
                const Invocation& invocation, Io io) {
    if (std::optional<Error> error = lay_out_perches(rookery, request.id)) {
        io.err << "live start: " << error->message << std::endl;
        return exit_code::failure;
    }
    // Needed for the spawn below, which runs this same executable again with the wrapper's
    // arguments.
    if (!invocation.running_executable) {
        io.err << "live start: cannot tell where this executable lives" << std::endl;
        return exit_code::failure;
    }
    const Result<pid_t> wrapper =
        spawn_detached(*invocation.running_executable, wrapper_arguments(wrapper_for(request)));
    if (failed(wrapper)) {
        io.err << "live start: " << error_of(wrapper).message << std::endl;
        return exit_code::failure;
    }
    const pid_t pid = std::get<pid_t>(wrapper);
    // The spawn yields a pid before the loop has shown that it is up, so up to two seconds are
    // allowed for that. On a timeout the child is ended and nothing is recorded.
    if (!await_wrapper_identity(pid, request.id, std::chrono::seconds(2))) {
        end_process(pid);
        io.err << "live start: the background loop of " << request.id << " did not come up"
               << std::endl;
        return exit_code::failure;
    }
    // Without a record, running_wrapper_of would have no pid to go by in later commands, so the
    // loop is ended along with the failed start.
    if (std::optional<Error> error = record_wrapper(rookery, request.id, pid, invocation)) {
        end_process(pid);
        io.err << "live start: " << error->message << std::endl;
        return exit_code::failure;
    }
    io.out << "live agent " << request.id << " started (wrapper pid " << pid << ")" << std::endl;
    return exit_code::ok;
}

}  // namespace

int run_live_start(const LiveStartRequest& request, const Invocation& invocation, Io io) {
    // A bad id returns the usage code, while the later failures return the general failure code.
    if (std::optional<Error> problem = start_problem(request)) {
        io.err << "live start: " << problem->message << std::endl;
        return exit_code::usage;
    }
    const Result<fs::path> rookery = rookery_of(invocation.environment);
    if (failed(rookery)) {
        io.err << "live start: " << error_of(rookery).message << std::endl;
        return exit_code::failure;
    }
    // Refers into the local Result, so it stays valid for the call to start_agent but must not
    // outlive this function.
    const fs::path& place = std::get<fs::path>(rookery);
    // Guards the record as well as the loop: a second start would overwrite the wrapper pid that a
    // stop relies on.
    if (std::optional<pid_t> running = running_wrapper_of(place, request.id)) {
        io.err << "live start: " << request.id << " is already running (wrapper pid " << *running
               << ")" << std::endl;
        return exit_code::failure;
    }
    return start_agent(place, request, invocation, io);
}

}  // namespace rook
