// `poll ID [MODE]`. The checks run in this order, each able to end the poll:
//   1. the id (and a parent id) must be valid;
//   2. duplicate guard: a perch held by another running listener is refused with
//      "DUPLICATE:" and exit 1, except for a handoff child, which takes over its
//      parent's perch;
//   3. handoff: when the manifest offers a newer executable, hand the poll to it
//      instead of listening here: a handoff child bubbles the decision up (exit
//      42), a poll under the wrapper defers to it (exit 2), and the root of a chain
//      relays: it runs the newer executable as a handoff child with the same
//      arguments, lets its output through and ends with its status;
//   4. listen on the perch (see listener.hpp).
// The guard comes before the handoff so that a chain root never relays a poll that
// would only duplicate a running listener.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "rook/invocation.hpp"

namespace rook {

struct PollRequest {
    std::string id;
    std::string mode = "listen";
    std::optional<std::string> parent;  // nests the perch as rookery/<parent>/nested/<id>
    bool setup = false;  // registers the perch, as every listening poll does; the queue stays
    bool psyche = false;
    std::optional<std::string> session_id;
    std::optional<std::uint64_t> pulse_interval;  // seconds
    bool once = false;
};

int run_poll(const PollRequest& request, const Invocation& invocation, Io io);

}  // namespace rook
