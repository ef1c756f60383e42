#include "rook/poll_command.hpp"

#include <algorithm>
#include <chrono>

#include "rook/data_home.hpp"
#include "rook/exit_codes.hpp"
#include "rook/handoff_target.hpp"
#include "rook/listener.hpp"
#include "rook/perch.hpp"
#include "rook/poll_handoff.hpp"
#include "rook/rook_id.hpp"

namespace rook {
namespace {

namespace fs = std::filesystem;

std::optional<Error> request_problem(const PollRequest& request) {
    if (std::optional<Error> problem = id_problem(request.id)) {
        return problem;
    }
    return request.parent ? id_problem(*request.parent) : std::nullopt;
}

Perch perch_for(const fs::path& rookery, const PollRequest& request) {
    if (request.parent) {
        return nested_perch(perch_in(rookery, *request.parent), request.id);
    }
    return perch_in(rookery, request.id);
}

std::optional<int> refuse_duplicate(const Perch& perch, const PollRequest& request,
                                    const Invocation& invocation, Io io) {
#ifdef ROOK_FAULT_NO_DUPLICATE_GUARD
    return std::nullopt;
#endif
#ifndef ROOK_FAULT_HANDOFF_CHILD_NOT_EXEMPT
    if (invocation.environment.handoff_child) {
        return std::nullopt;
    }
#endif
    const std::optional<pid_t> holder = holding_listener(perch, invocation.self);
    if (!holder) {
        return std::nullopt;
    }
    io.err << "DUPLICATE:" << request.id << " is already polled by pid " << *holder << std::endl;
#ifdef ROOK_FAULT_GUARD_EXITS_2
    return exit_code::usage;
#endif
    return exit_code::duplicate_listener;
}

std::optional<fs::path> newer_executable(const Invocation& invocation) {
    if (!invocation.environment.home || !invocation.running_executable) {
        return std::nullopt;
    }
    return handoff_target(*invocation.environment.home, *invocation.running_executable);
}

InfoRecord listener_claim(const PollRequest& request, const Invocation& invocation) {
    InfoRecord claim;
    claim.rook_id = request.id;
    claim.started = utc_timestamp_now();
    claim.mode = request.mode;
    claim.pid = invocation.self;
    claim.session_id = request.session_id.value_or(invocation.environment.session_id.value_or(""));
    claim.state = request.psyche ? "psyche" : "listener";
    return claim;
}

ListenOptions listen_options(const PollRequest& request) {
    ListenOptions options;
    options.empty_inbox_first = request.setup;
    options.once = request.once;
    if (request.pulse_interval) {
        // Far beyond any real interval, and small enough not to overflow the clock.
        constexpr std::uint64_t longest = 100ULL * 365 * 24 * 3600;
        options.pulse_interval = std::chrono::seconds(
            static_cast<std::int64_t>(std::min(*request.pulse_interval, longest)));
    }
    return options;
}

}  // namespace

int run_poll(const PollRequest& request, const Invocation& invocation, Io io) {
    if (std::optional<Error> problem = request_problem(request)) {
        io.err << "poll: " << problem->message << std::endl;
        return exit_code::usage;
    }
    const Result<fs::path> rookery = rookery_of(invocation.environment);
    if (failed(rookery)) {
        io.err << "poll: " << error_of(rookery).message << std::endl;
        return exit_code::failure;
    }
    const Perch perch = perch_for(std::get<fs::path>(rookery), request);
    if (std::optional<int> refused = refuse_duplicate(perch, request, invocation, io)) {
        return *refused;
    }
#ifdef ROOK_FAULT_DEFER_WITHOUT_HANDOFF
    if (invocation.environment.under_wrapper) {
        return defer_to_wrapper(request.id, io);
    }
#endif
    if (std::optional<fs::path> target = newer_executable(invocation)) {
        return hand_off_poll(request.id, *target, invocation, io);
    }
    return listen_on(perch, listener_claim(request, invocation), listen_options(request), io);
}

}  // namespace rook
