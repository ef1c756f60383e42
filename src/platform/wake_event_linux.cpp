// An eventfd: one descriptor, written and polled alike.
#include <sys/eventfd.h>

#include "platform/wake_event.hpp"
#include "posix/posix.hpp"

namespace platform {

class WakeEvent::Ends {
public:
    explicit Ends(posix::UniqueFd counter) : counter(std::move(counter)) {}
    posix::UniqueFd counter;
};

WakeEvent::WakeEvent(std::unique_ptr<Ends> ends) : ends_(std::move(ends)) {}
WakeEvent::WakeEvent(WakeEvent&&) noexcept = default;
WakeEvent& WakeEvent::operator=(WakeEvent&&) noexcept = default;
WakeEvent::~WakeEvent() = default;

platform::SystemResult<WakeEvent> WakeEvent::create() {
    posix::UniqueFd counter(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!counter) {
        return platform::failed("make a wake-up event");
    }
    return WakeEvent(std::make_unique<Ends>(std::move(counter)));
}

// Fails only when the counter would overflow, and then it is raised already.
void WakeEvent::raise() const {
    eventfd_write(ends_->counter.get(), 1);
}

NativeHandle WakeEvent::ready_handle() const {
    return ends_ ? ends_->counter.get() : no_handle;
}

}  // namespace platform
