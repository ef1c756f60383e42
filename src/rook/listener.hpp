// The listening half of a poll: claims the perch (record with this process id, then
// `ready`), delivers each new inbox message as one line on standard output, and ends
// on its pulse ("PULSE_TRIGGER"), after one event with `once`, on a termination
// request or when the inbox disappears. The perch stops claiming to be ready however
// the listener ends; messages are never deleted, and those queued before it started
// stay in the inbox.
#pragma once

#include <chrono>
#include <optional>

#include "rook/info_record.hpp"
#include "rook/invocation.hpp"
#include "rook/rookery.hpp"

namespace rook {

struct ListenOptions {
    bool once = false;
    std::optional<std::chrono::seconds> pulse_interval;
};

int listen_on(const Perch& perch, const InfoRecord& claim, const ListenOptions& options, Io io);

}  // namespace rook
