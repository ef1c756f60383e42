// A pipe, non-blocking at both ends so that a raise never waits on a full pipe;
// close-on-exec as descriptors.hpp makes it, holding other starts off meanwhile.
#include <unistd.h>

#include <cerrno>

#include "platform/descriptors.hpp"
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

WakeEvent::WakeEvent(std::unique_ptr<Ends> ends) : ends_(std::move(ends)) {}
WakeEvent::WakeEvent(WakeEvent&&) noexcept = default;
WakeEvent& WakeEvent::operator=(WakeEvent&&) noexcept = default;
WakeEvent::~WakeEvent() = default;

platform::SystemResult<WakeEvent> WakeEvent::create() {
    platform::SystemResult<Pipe> ends = open_cloexec_pipe();
    if (!ends) {
        return platform::SystemError{ends.error().code, "make a wake-up event", {}};
    }
    if (!posix::set_non_blocking(ends->read.get()) || !posix::set_non_blocking(ends->write.get())) {
        return platform::failed("make a wake-up event");
    }
    return WakeEvent(std::make_unique<Ends>(std::move(ends->read), std::move(ends->write)));
}

// A full pipe (EAGAIN) is readable already.
void WakeEvent::raise() const {
    const char raised = 1;
    while (::write(ends_->writable.get(), &raised, 1) < 0 && errno == EINTR) {
    }
}

NativeHandle WakeEvent::ready_handle() const {
    return ends_ ? ends_->readable.get() : no_handle;
}

}  // namespace platform
