// poll() on the two read ends, the exit watch and the stop event; reads are
// non-blocking, one per wake-up and stream.
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>

#include "platform/capture.hpp"
#include "platform/capture_rules.hpp"
#include "posix/posix.hpp"

namespace platform {

namespace {

constexpr std::size_t read_size = 64 * 1024;

class CaptureLoop {
public:
    CaptureLoop(const CaptureSources& sources, const CaptureBounds& bounds,
                const CaptureKeeper& keep, const std::function<void()>& end_child)
        : keep_(keep), rules_(bounds, end_child, result_) {
        watched_[output_slot] = {sources.output.native(), POLLIN, 0};
        watched_[error_slot] = {sources.error.native(), POLLIN, 0};
        watched_[exit_slot] = {sources.exit.ready_handle(), POLLIN, 0};
        watched_[stop_slot] = {sources.stop != nullptr ? sources.stop->ready_handle() : -1,
                               POLLIN, 0};
        for (Slot slot : {output_slot, error_slot}) {
            if (watched_[slot].fd >= 0 && !posix::set_non_blocking(watched_[slot].fd)) {
                result_.failure = {errno, std::system_category()};
            }
        }
    }

    CaptureOutcome run() {
        while (!rules_.finished(streams_closed())) {
            step();
        }
        if (!result_.interrupted && !result_.over_output_limit) {
            take_buffered(output_slot);
            take_buffered(error_slot);
        }
        result_.streams_left_open = rules_.streams_left_open(streams_closed());
        return result_;
    }

private:
    enum Slot { output_slot, error_slot, exit_slot, stop_slot, slot_count };

    static CapturedStream stream_of(Slot slot) {
        return slot == output_slot ? CapturedStream::output : CapturedStream::error;
    }

    bool streams_closed() const {
        return watched_[output_slot].fd < 0 && watched_[error_slot].fd < 0;
    }

    int poll_timeout_ms() const {
        const std::optional<std::chrono::milliseconds> limit = rules_.wait_limit();
        if (!limit) {
            return -1;
        }
        return static_cast<int>(std::min<std::chrono::milliseconds::rep>(limit->count(), INT_MAX));
    }

    void step() {
        if (poll(watched_.data(), watched_.size(), poll_timeout_ms()) < 0) {
            if (errno != EINTR && errno != EAGAIN) {
                result_.failure = {errno, std::system_category()};
            }
            return;
        }
        read_from(output_slot);
        read_from(error_slot);
        enforce_output_limit();
        if (watched_[exit_slot].revents != 0) {
            rules_.child_ended();
            watched_[exit_slot].fd = -1;
        }
        result_.interrupted = watched_[stop_slot].revents != 0;
        rules_.enforce_deadline();
    }

    // One read per wake-up, so that neither stream waits on the other.
    void read_from(Slot slot) {
        if (watched_[slot].revents == 0) {
            return;
        }
        ssize_t count = read_chunk(slot, read_size);
        if (count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR)) {
            watched_[slot].fd = -1;
        }
    }

    // Whatever already sits in the pipe when reading stops: all the child wrote before
    // it ended is kept even if this thread was held up past the drain bound. Taken
    // by size, so a background writer cannot keep it going.
    void take_buffered(Slot slot) {
        int available = 0;
        if (watched_[slot].fd < 0 || ioctl(watched_[slot].fd, FIONREAD, &available) != 0) {
            return;
        }
        while (available > 0) {
            ssize_t count =
                read_chunk(slot, std::min(read_size, static_cast<std::size_t>(available)));
            if (count <= 0) {
                return;
            }
            available -= static_cast<int>(count);
        }
    }

    ssize_t read_chunk(Slot slot, std::size_t limit) {
        std::array<char, read_size> buffer;
        ssize_t count = read(watched_[slot].fd, buffer.data(), std::min(limit, buffer.size()));
        if (count > 0) {
            totals_[slot] += static_cast<std::uint64_t>(count);
            keep_(stream_of(slot), std::string_view(buffer.data(), static_cast<std::size_t>(count)));
        }
        return count;
    }

    // A flood is cut off at once: the child is ended and nothing more is read, so that
    // it costs no more than reading the limit did.
    void enforce_output_limit() {
        if (rules_.passed_output_limit(totals_[output_slot], totals_[error_slot])) {
            watched_[output_slot].fd = -1;
            watched_[error_slot].fd = -1;
        }
    }

    const CaptureKeeper& keep_;
    std::array<pollfd, slot_count> watched_{};
    std::array<std::uint64_t, 2> totals_{};
    CaptureOutcome result_;
    CaptureRules rules_;
};

}  // namespace

CaptureOutcome capture(const CaptureSources& sources, const CaptureBounds& bounds,
                       const CaptureKeeper& keep, const std::function<void()>& end_child) {
    return CaptureLoop(sources, bounds, keep, end_child).run();
}

}  // namespace platform
