// A pipe, non-blocking at both ends so that a raise never waits on a full pipe.
// Both ends are made close-on-exec after pipe() returns; the caller keeps other
// starts out of that window (see the header).
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/wake_event.hpp"
#include "posix/posix.hpp"

namespace platform {

class WakeEvent::Ends {
public:
    Ends(posix::UniqueFd readable, posix::UniqueFd writable)
        : readable(std::move(readable)), writable(std::move(writable)) {}
    posix::UniqueFd readable;
    posix::UniqueFd writable;
};

namespace {

bool set_flags(int fd) {
    const int status = ::fcntl(fd, F_GETFL);
    return status >= 0 && ::fcntl(fd, F_SETFL, status | O_NONBLOCK) == 0 &&
           ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

}  // namespace

WakeEvent::WakeEvent(std::unique_ptr<Ends> ends) : ends_(std::move(ends)) {}
WakeEvent::WakeEvent(WakeEvent&&) noexcept = default;
WakeEvent& WakeEvent::operator=(WakeEvent&&) noexcept = default;
WakeEvent::~WakeEvent() = default;

posix::SystemResult<WakeEvent> WakeEvent::create() {
    std::array<int, 2> ends{};
    if (::pipe(ends.data()) != 0) {
        return posix::failed("make a wake-up event");
    }
    auto made = std::make_unique<Ends>(posix::UniqueFd(ends[0]), posix::UniqueFd(ends[1]));
    if (!set_flags(ends[0]) || !set_flags(ends[1])) {
        return posix::failed("make a wake-up event");
    }
    return WakeEvent(std::move(made));
}

// A full pipe (EAGAIN) is readable already.
void WakeEvent::raise() const {
    const char raised = 1;
    while (::write(ends_->writable.get(), &raised, 1) < 0 && errno == EINTR) {
    }
}

int WakeEvent::ready_fd() const {
    return ends_ ? ends_->readable.get() : -1;
}

}  // namespace platform
