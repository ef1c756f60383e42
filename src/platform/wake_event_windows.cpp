// A manual-reset event: once set it stays set, and setting it again changes nothing.
#include <windows.h>

#include <system_error>

#include "platform/handle_windows.hpp"
#include "platform/last_error_windows.hpp"
#include "platform/wake_event.hpp"

namespace platform {

class WakeEvent::Ends {
public:
    explicit Ends(windows::UniqueHandle event) : event(std::move(event)) {}
    windows::UniqueHandle event;
};

WakeEvent::WakeEvent(std::unique_ptr<Ends> ends) : ends_(std::move(ends)) {}
WakeEvent::WakeEvent(WakeEvent&&) noexcept = default;
WakeEvent& WakeEvent::operator=(WakeEvent&&) noexcept = default;
WakeEvent::~WakeEvent() = default;

SystemResult<WakeEvent> WakeEvent::create() {
    windows::UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event) {
        return SystemError{windows::last_error_code(),
                           "make a wake-up event", {}};
    }
    return WakeEvent(std::make_unique<Ends>(std::move(event)));
}

void WakeEvent::raise() const {
    SetEvent(ends_->event.get());
}

NativeHandle WakeEvent::ready_handle() const {
    return ends_ ? ends_->event.get() : no_handle;
}

}  // namespace platform
