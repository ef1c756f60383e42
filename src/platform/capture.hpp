// Reads a started child's output and error while it runs, each on its own, so a
// child that fills one before writing the other never stalls. Reading ends when the
// child has ended and both streams are closed, or a short while after the end: a
// background process that inherited the pipes cannot hold the caller. Past the
// deadline, or once a stream has passed the output limit (reading then stops at
// once), `end_child` is called once to end the child; a raised stop event ends the
// reading at once. The child is neither reaped nor ended here otherwise: that is the
// caller's part.
//
// Back ends: each owns its wait loop. POSIX polls the pipes, the exit watch and the
// stop event together; Windows waits on overlapped reads of the pipes (which the
// Windows spawn makes readable so) with the exit watch and the stop event.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/child_exit.hpp"
#include "platform/pipe_end.hpp"
#include "platform/wake_event.hpp"

namespace platform {

enum class CapturedStream { output, error };

struct CaptureSources {
    const PipeEnd& output;  // read ends of the child's output and error
    const PipeEnd& error;
    const ChildExit& exit;
    const WakeEvent* stop;  // none when no stop can be asked for
};

struct CaptureBounds {
    std::optional<std::chrono::steady_clock::time_point> deadline;
    std::uint64_t output_limit;
};

struct CaptureOutcome {
    bool timed_out = false;
    std::optional<CapturedStream> over_output_limit;
    bool interrupted = false;
    std::error_code failure;  // waiting on the sources failed
    // The child ended, and reading stopped while a stream was still open: something
    // the child started holds it.
    bool streams_left_open = false;
};

// `keep` takes each piece read, in order per stream.
using CaptureKeeper = std::function<void(CapturedStream, std::string_view)>;

CaptureOutcome capture(const CaptureSources& sources, const CaptureBounds& bounds,
                       const CaptureKeeper& keep, const std::function<void()>& end_child);

}  // namespace platform
