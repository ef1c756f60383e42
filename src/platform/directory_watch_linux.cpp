/*
 * Watches a directory through inotify, so the kernel queues arrivals between calls. open creates
 * the descriptor and its single watch; wait polls that descriptor and, once it is readable, drains
 * the queued events into one DirectoryActivity.
 */
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include "platform/directory_watch.hpp"
#include "posix/posix.hpp"

namespace platform {
namespace {

// IN_ONLYDIR is no event but makes adding the watch fail when the path is not a directory.
constexpr std::uint32_t watched_events =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

struct DirectoryWatch::State {
    posix::UniqueFd inotify;

    void drain(DirectoryActivity& activity) const {
        alignas(inotify_event) std::array<char, 16 * 1024> buffer{};
        ssize_t length = 0;
        // The descriptor is non-blocking, so an empty queue ends the loop with an error instead of
        // hanging the caller.
        while ((length = ::read(inotify.get(), buffer.data(), buffer.size())) > 0) {
            for (ssize_t at = 0; at < length;) {
                inotify_event event{};
                // Copied out, so that reading the header does not depend on its alignment at this
                // offset.
                std::memcpy(&event, buffer.data() + at, sizeof event);
                const char* name = buffer.data() + at + sizeof event;
                // IN_IGNORED comes when the kernel drops the watch, as on an unmount.
                if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0) {
                    activity.gone = true;
                } else if ((event.mask & IN_Q_OVERFLOW) != 0) {
                    activity.lost_track = true;
                } else if (event.len > 0) {
                    // NULs pad the name: "a.txt" with len 16 keeps 5 characters, while the step
                    // below skips all 16.
                    activity.arrived.emplace_back(name, ::strnlen(name, event.len));
                }
                at += static_cast<ssize_t>(sizeof event + event.len);
            }
        }
    }
};

SystemResult<DirectoryWatch> DirectoryWatch::open(const std::filesystem::path& dir) {
    posix::UniqueFd inotify(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    if (!inotify || ::inotify_add_watch(inotify.get(), dir.c_str(), watched_events) < 0) {
        return failed("watch", dir);
    }
    return DirectoryWatch(std::make_unique<State>(State{std::move(inotify)}));
}

DirectoryActivity DirectoryWatch::wait(std::chrono::milliseconds limit) {
    DirectoryActivity activity;
    pollfd ready{state_->inotify.get(), POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(limit.count())) > 0) {
        state_->drain(activity);
    }
    return activity;
}

DirectoryWatch::DirectoryWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}
DirectoryWatch::DirectoryWatch(DirectoryWatch&& other) noexcept = default;
DirectoryWatch& DirectoryWatch::operator=(DirectoryWatch&& other) noexcept = default;
DirectoryWatch::~DirectoryWatch() = default;

}  // namespace platform
