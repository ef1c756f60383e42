// Reads a started child's output and error while it runs, each kept within
// kept_bytes_per_stream. Past the deadline, or once a stream has passed
// `output_limit` bytes, the child's group is killed (and reading stops at once in the
// second case); a raised stop event ends the reading at once. The waiting itself,
// and when reading ends, is the platform's (platform/capture.hpp). The child is
// neither reaped nor killed at the end; that is the caller's part.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/wake_event.hpp"
#include "process/child.hpp"
#include "process/kept_bytes.hpp"

namespace process::detail {

struct Captured {
    KeptBytes output{kept_bytes_per_stream};
    KeptBytes error{kept_bytes_per_stream};
    bool timed_out = false;
    std::optional<Stream> over_output_limit;
    bool interrupted = false;
    int error_number = 0;  // waiting on the child's streams failed
    // The child ended, and reading stopped while a stream was still open: something
    // the child started holds it.
    bool streams_left_open = false;
};

using Deadline = std::optional<std::chrono::steady_clock::time_point>;

Captured capture(const Child& child, Deadline deadline, std::uint64_t output_limit,
                 const platform::WakeEvent* stop);

}  // namespace process::detail
