/*
 * Parses the arguments, then routes the resulting variant to the code that runs it.
 * run_command_line settles parse errors and a missing command itself; dispatch visits what
 * remains, and small adapters turn parsed options into request structs for the run functions.
 * Refused options and commands without a route end in not_available, before any command work
 * starts. The exit code of whichever step ends the run is returned unchanged up the chain.
 */
#include "rook/dispatch.hpp"

#include <array>
#include <type_traits>

#include "cli/commands.hpp"
#include "cli/try_parse.hpp"
#include "rook/invocation.hpp"
#include "rook/listing.hpp"
#include "rook/live_command.hpp"
#include "rook/poll_command.hpp"
#include "rook/psyche_wrapper.hpp"

namespace rook {
namespace {

// The command-line name of every parsed command, for messages; in the order of the
// alternatives of cli::Commands.
constexpr std::array<std::string_view, 29> top_level_names = {"setup",
                                                              "poll",
                                                              "send",
                                                              "ring",
                                                              "list",
                                                              "whoami",
                                                              "stop",
                                                              "cleanup-session",
                                                              "gsd-setup",
                                                              "reboot",
                                                              "signoff",
                                                              "stash",
                                                              "reply",
                                                              "session-resume",
                                                              "plugin-session-start",
                                                              "live",
                                                              "new-alarm",
                                                              "version-remind",
                                                              "hook-subagent-start",
                                                              "hook-subagent-stop",
                                                              "list-working",
                                                              "_psyche-wrapper",
                                                              "_spine-wrapper",
                                                              "_touch-wrapper",
                                                              "hook-check",
                                                              "hook-idle",
                                                              "hook-prompt",
                                                              "doctor",
                                                              "_echo-commune"};

// In the order of the alternatives of cli::LiveCommands.
constexpr std::array<std::string_view, 15> live_names = {
    "start",           "stop",         "list",           "commune", "pulse-wait", "list-psyches",
    "psyche-download", "clear-psyche", "suppress-drift", "revive",  "boot-spine", "signoff",
    "amend-signoff",   "fork",         "pick-spec"};

// Equal sizes do not prove equal order: a new alternative needs its name at the same position, or
// refusals name the wrong command.
static_assert(std::variant_size_v<cli::Commands> == top_level_names.size());
static_assert(std::variant_size_v<cli::LiveCommands> == live_names.size());

// Works by position: the third alternative has index 2 and gives "send".
std::string_view command_name(const cli::Commands& command) {
    return top_level_names.at(command.index());
}

std::string_view live_command_name(const cli::LiveCommands& command) {
    return live_names.at(command.index());
}

int not_available(std::string_view what, Io io) {
    io.err << "rook: " << what << " is not available in this build" << std::endl;
    return exit_code::failure;
}

// Copies field by field, so an option added to cli::Poll reaches run_poll only when it is copied
// here as well. `live` is left out because poll refuses it first.
PollRequest poll_request(const cli::Poll& poll) {
    PollRequest request;
    request.id = poll.id;
    request.mode = poll.mode;
    request.parent = poll.parent;
    request.setup = poll.setup;
    request.psyche = poll.psyche;
    request.session_id = poll.session_id;
    request.pulse_interval = poll.pulse_interval;
    request.once = poll.once;
    return request;
}

// --timeout bounds a network accept this build does not make, so it is accepted as is.
int poll(const cli::Poll& command, const Invocation& invocation, Io io) {
    if (command.live) {
        return not_available("poll --live", io);
    }
    return run_poll(poll_request(command), invocation, io);
}

int list(const cli::List& command, const Invocation& invocation, Io io) {
    // The checks run in order, so with both --here and --verbose given only --here is reported.
    if (command.here) {
        return not_available("list --here", io);
    }
    if (command.verbose) {
        return not_available("list --verbose", io);
    }
    return run_list(ListRequest{command.all, command.offline}, invocation, io);
}

int psyche_wrapper(const cli::PsycheWrapper& command, const Invocation& invocation, Io io) {
    // Filled by position, so the order here must match WrapperRequest's members. The last value is
    // true only for the exact text "1"; "true" or "01" gives false.
    const WrapperRequest request{command.self_id, command.period, command.gen, command.session_name,
                                 command.pulse_psyche == "1"};
    return run_psyche_wrapper(request, invocation, io);
}

int live(const cli::Live& command, const Invocation& invocation, Io io) {
    if (const auto* start = std::get_if<cli::live::Start>(&command.command)) {
        return run_live_start(LiveStartRequest{start->id, start->period, start->pulse_psyche},
                              invocation, io);
    }
    if (const auto* stop = std::get_if<cli::live::Stop>(&command.command)) {
        return run_live_stop(LiveStopRequest{stop->id, stop->all}, invocation, io);
    }
    // The name is a view and has to become a string before it can be joined. With index 3 held,
    // the message names "live commune".
    return not_available("live " + std::string(live_command_name(command.command)), io);
}

int dispatch(const cli::Commands& command, const Invocation& invocation, Io io) {
    return std::visit(
        [&](const auto& chosen) -> int {
            using Chosen = std::decay_t<decltype(chosen)>;
            // The lambda is compiled once per alternative, and decay_t strips const and the
            // reference so that is_same_v can match. if constexpr drops the branches not chosen;
            // as ordinary ifs they would all have to compile for every type, and poll would not
            // accept a cli::List.
            if constexpr (std::is_same_v<Chosen, cli::Poll>) {
                return poll(chosen, invocation, io);
            } else if constexpr (std::is_same_v<Chosen, cli::List>) {
                return list(chosen, invocation, io);
            } else if constexpr (std::is_same_v<Chosen, cli::Whoami>) {
                return run_whoami(invocation, io);
            } else if constexpr (std::is_same_v<Chosen, cli::Live>) {
                return live(chosen, invocation, io);
            } else if constexpr (std::is_same_v<Chosen, cli::PsycheWrapper>) {
                return psyche_wrapper(chosen, invocation, io);
            } else {
                // A new alternative of cli::Commands lands here without a compile error and is
                // refused until it gets a branch above. The name comes from the whole variant
                // because its index is needed, which `chosen` does not carry.
                return not_available(command_name(command), io);
            }
        },
        command);
}

}  // namespace

int run_command_line(const Invocation& invocation, Io io) {
    std::variant<cli::Cli, cli::ParseError> parsed = cli::try_parse(invocation.args);
    if (const auto* error = std::get_if<cli::ParseError>(&parsed)) {
        (error->to_stdout() ? io.out : io.err) << error->rendered << std::flush;
        return error->exit_code();
    }
    // Cannot throw, since the error alternative has returned above. `parsed` outlives the
    // dispatch, so references into it stay valid while the command runs.
    const cli::Cli& cli = std::get<cli::Cli>(parsed);
    // A command line can parse without naming a command; the dereference in the dispatch below
    // relies on this check.
    if (!cli.command) {
        io.err << "rook: no command given; see --help" << std::endl;
        return exit_code::usage;
    }
    return dispatch(*cli.command, invocation, io);
}

}  // namespace rook
