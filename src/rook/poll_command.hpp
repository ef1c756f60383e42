// `poll ID [MODE]`. The checks run in this order, each able to end the poll:
//   1. the id (and a parent id) must be valid;
//   2. duplicate guard: a perch held by another running listener is refused with
//      "DUPLICATE:" and exit 1, except for a handoff child, which takes over its
//      parent's perch;
//   3. handoff: when the manifest offers a newer executable, hand the poll to it
//      (see poll_handoff.hpp) instead of listening here;
//   4. listen on the perch (see listener.hpp).
// The guard comes before the handoff so that a chain root never relays a poll that
// would only duplicate a running listener.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "rook/invocation.hpp"
#include "rook/io.hpp"

namespace rook {

struct PollRequest {
    std::string id;
    std::string mode = "listen";
    std::optional<std::string> parent;  // nests the perch as rookery/<parent>/nested/<id>
    bool setup = false;                 // empty the inbox before listening
    bool psyche = false;
    std::optional<std::string> session_id;
    std::optional<std::uint64_t> pulse_interval;  // seconds
    bool once = false;
};

int run_poll(const PollRequest& request, const Invocation& invocation, Io io);

}  // namespace rook
