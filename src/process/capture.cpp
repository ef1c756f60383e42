#include "process/capture.hpp"

#include <functional>

#include "platform/capture.hpp"

namespace process::detail {

Captured capture(const Child& child, Deadline deadline, std::uint64_t output_limit,
                 const platform::WakeEvent* stop) {
    Captured captured;
    const platform::CaptureKeeper keep = [&captured](platform::CapturedStream stream,
                                                     std::string_view bytes) {
        (stream == platform::CapturedStream::output ? captured.output : captured.error)
            .append(bytes);
    };
    const std::function<void()> end_child = [&child] { child.kill_group(); };
    const platform::CaptureOutcome outcome =
        platform::capture({child.output(), child.error(), child.exit(), stop},
                          {deadline, output_limit}, keep, end_child);
    captured.timed_out = outcome.timed_out;
    if (outcome.over_output_limit) {
        captured.over_output_limit = *outcome.over_output_limit == platform::CapturedStream::output
                                         ? Stream::standard_output
                                         : Stream::standard_error;
    }
    captured.interrupted = outcome.interrupted;
    captured.error_number = outcome.failure.value();
    captured.streams_left_open = outcome.streams_left_open;
    return captured;
}

}  // namespace process::detail
