/*
 * Carries out the handoff of a poll to a newer executable, in one of three ways chosen by
 * hand_off_poll. A handoff child and a poll under a wrapper only print a marker and return a
 * distinct code, leaving the next step to whoever started them; otherwise the newer executable is
 * run as a child and its status becomes the result. The ROOK_FAULT switches alter single markers,
 * codes or branches at compile time.
 */
#include "rook/poll_handoff.hpp"

#include "posix/posix.hpp"
#include "rook/child_process.hpp"
#include "rook/exit_codes.hpp"

namespace rook {

int bubble_to_parent(std::string_view id, Io io) {
#ifdef ROOK_FAULT_BUBBLE_WITHOUT_MARKER
    // With this switch the code is unchanged but the marker is not printed.
    return exit_code::handoff_child_defers;
#endif
    io.err << "HANDOFF_BUBBLE:" << id << std::endl;
    return exit_code::handoff_child_defers;
}

int defer_to_wrapper(std::string_view id, Io io) {
#ifdef ROOK_FAULT_DEFER_MARKER_WITHOUT_ID
    io.err << "HANDOFF_DEFER:" << std::endl;
    return exit_code::deferred_under_wrapper;
#endif
    io.err << "HANDOFF_DEFER:" << id << std::endl;
#ifdef ROOK_FAULT_WRONG_WRAPPER_DEFER_CODE
    // Here the marker stays correct and only the exit code changes, to the one that a handoff
    // child returns.
    return exit_code::handoff_child_defers;
#endif
    return exit_code::deferred_under_wrapper;
}

int relay_to_newer(std::string_view id, const std::filesystem::path& target,
                   const Invocation& invocation, Io io) {
    io.err << "HANDOFF:" << id << " target=" << target.string() << std::endl;
    // Flushed before the spawn so that earlier output keeps its place ahead of the child's.
    io.out.flush();
    // Skips the program name but copes with an empty list, where begin() + 1 would be out of
    // range.
    const std::vector<std::string> args(invocation.args.begin() + (invocation.args.empty() ? 0 : 1),
                                        invocation.args.end());
    Result<ChildProcess> child =
        ChildProcess::spawn(target, args,
                            posix::environment_with({{std::string(handoff_child_variable), "1"}}));
    // A failed spawn ends the poll with a failure; it does not fall back to listening here.
    if (failed(child)) {
        io.err << "poll: handoff relay failed: " << error_of(child).message << std::endl;
        return exit_code::failure;
    }
    return std::get<ChildProcess>(child).wait_forwarding_termination();
}

int hand_off_poll(std::string_view id, const std::filesystem::path& target,
                  const Invocation& invocation, Io io) {
#ifdef ROOK_FAULT_RELAY_ANNOUNCED_EARLY
    io.err << "HANDOFF:" << id << " target=" << target.string() << std::endl;
#endif
#ifndef ROOK_FAULT_HANDOFF_CHILD_RELAYS
    // Comes first so that being a handoff child outranks being under a wrapper. With the switch
    // defined, such a child goes on to the wrapper test and may relay again.
    if (invocation.environment.handoff_child) {
        return bubble_to_parent(id, io);
    }
#endif
    if (invocation.environment.under_wrapper) {
        return defer_to_wrapper(id, io);
    }
    return relay_to_newer(id, target, invocation, io);
}

}  // namespace rook
