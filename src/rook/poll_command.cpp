#include "rook/poll_command.hpp"

#include <algorithm>
#include <chrono>
#include <ostream>

#include "platform/environment.hpp"
#include "rook/child_process.hpp"
#include "rook/handoff_target.hpp"
#include "rook/listener.hpp"
#include "rook/printable.hpp"
#include "rook/rookery.hpp"

namespace rook {
namespace {

namespace fs = std::filesystem;

Status poll_ids(const PollRequest& request) {
    // Returns here both for a bad id and for a good one without a parent; in the second case the
    // returned status is the success itself.
    if (Status id = check_id(request.id); !id || !request.parent) {
        return id;
    }
    return check_id(*request.parent);
}

Perch perch_for(const fs::path& rookery, const PollRequest& request) {
    // Id `b` with parent `a` gives rookery/a/nested/b; without a parent it gives rookery/b.
    if (request.parent) {
        return nested_perch(perch_in(rookery, *request.parent), request.id);
    }
    return perch_in(rookery, request.id);
}

std::optional<int> refuse_duplicate(const Perch& perch, const PollRequest& request,
                                    const Invocation& invocation, Io io) {
    if (invocation.environment.handoff_child) {
        return std::nullopt;
    }
    // Passing our own pid keeps a record that already names this process from counting as a
    // duplicate.
    const std::optional<pid_t> holder = holding_listener(perch, invocation.self);
    if (!holder) {
        return std::nullopt;
    }
    io.err << "DUPLICATE:" << request.id << " is already polled by pid " << *holder << std::endl;
    return exit_code::duplicate_listener;
}

int bubble_to_parent(std::string_view id, Io io) {
    io.err << "HANDOFF_BUBBLE:" << id << std::endl;
    return exit_code::handoff_child_defers;
}

int defer_to_wrapper(std::string_view id, Io io) {
    io.err << "HANDOFF_DEFER:" << id << std::endl;
    return exit_code::deferred_under_wrapper;
}

int relay_to_newer(std::string_view id, const fs::path& target, const Invocation& invocation,
                   Io io) {
    io.err << "HANDOFF:" << id << " target=" << printable(target.string()) << std::endl;
    io.out.flush();
    const std::vector<std::string> args(invocation.args.begin() + (invocation.args.empty() ? 0 : 1),
                                        invocation.args.end());
    Result<ChildProcess> child = ChildProcess::spawn(
        target, args, platform::environment_with({}, {{std::string(handoff_child_variable), "1"}}));
    if (!child) {
        io.err << "poll: handoff relay failed: " << child.error().message << std::endl;
        return exit_code::failure;
    }
    return child.value().wait_forwarding_termination();
}

// Picks one of the three by the invocation's role in the chain.
int hand_off_poll(std::string_view id, const fs::path& target, const Invocation& invocation,
                  Io io) {
    // Tested before the wrapper, so a handoff child that also runs under a wrapper bubbles up to
    // the parent that relayed to it.
    if (invocation.environment.handoff_child) {
        return bubble_to_parent(id, io);
    }
    if (invocation.environment.under_wrapper) {
        return defer_to_wrapper(id, io);
    }
    return relay_to_newer(id, target, invocation, io);
}

std::optional<fs::path> newer_executable(const Invocation& invocation, Io io) {
    if (!invocation.environment.home || !invocation.running_executable) {
        return std::nullopt;
    }
    // Unguarded, the start-up trampoline has looked already and said why it refused.
    std::ostream silent(nullptr);
    // A stream without a buffer discards what is written to it, so the search runs the same way
    // and only its messages vanish.
    std::ostream& refusals = invocation.environment.trampoline_guard ? io.err : silent;
    return handoff_target(*invocation.environment.home, *invocation.running_executable, refusals);
}

InfoRecord listener_claim(const PollRequest& request, const Invocation& invocation) {
    InfoRecord claim;
    claim.rook_id = request.id;
    claim.started = utc_timestamp_now();
    claim.mode = request.mode;
    claim.pid = invocation.self;
    // The request wins over the environment, and an empty string is the last resort. An explicitly
    // empty request value still wins, because value_or looks at presence and not at content.
    claim.session_id = request.session_id.value_or(invocation.environment.session_id.value_or(""));
    claim.state = request.psyche ? "psyche" : "listener";
    return claim;
}

ListenOptions listen_options(const PollRequest& request) {
    ListenOptions options;
    options.once = request.once;
    if (request.pulse_interval) {
        // Far beyond any real interval, and small enough not to overflow the clock.
        constexpr std::uint64_t longest = 100ULL * 365 * 24 * 3600;
        // The cap is 3,153,600,000 seconds, or about 3.15e18 nanoseconds, below the signed 64-bit
        // limit of about 9.22e18. Clamping comes before the cast, so a huge unsigned value cannot
        // turn negative.
        options.pulse_interval = std::chrono::seconds(
            static_cast<std::int64_t>(std::min(*request.pulse_interval, longest)));
    }
    return options;
}

}  // namespace

int run_poll(const PollRequest& request, const Invocation& invocation, Io io) {
    const Opening opening = open_rookery("poll", poll_ids(request), invocation, io);
    if (!opening.rookery) {
        return opening.exit_code;
    }
    const Perch perch = perch_for(*opening.rookery, request);
    // Runs before the claim is built, so a refused poll does not get as far as listen_on with a
    // claim of its own.
    if (std::optional<int> refused = refuse_duplicate(perch, request, invocation, io)) {
        return *refused;
    }
    if (std::optional<fs::path> target = newer_executable(invocation, io)) {
        return hand_off_poll(request.id, *target, invocation, io);
    }
    return listen_on(perch, listener_claim(request, invocation), listen_options(request), io);
}

}  // namespace rook
