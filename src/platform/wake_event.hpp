// A flag that any thread raises and another waits for in poll() beside other
// descriptors. Once raised it stays raised: the waiter reads no value from it, it
// only learns that it was raised.
//
// Back ends: Linux uses an event counter descriptor; the portable one a pipe whose
// write end takes one byte per raise (a full pipe is raised already).
#pragma once

#include <memory>

#include "platform/system_result.hpp"

namespace platform {

class WakeEvent {
public:
    // The portable back end makes its pipe close-on-exec in a second step: a caller
    // that starts programs from other threads holds off those starts around this.
    static SystemResult<WakeEvent> create();

    WakeEvent(WakeEvent&&) noexcept;
    WakeEvent& operator=(WakeEvent&&) noexcept;
    ~WakeEvent();

    // From any thread, any number of times; never blocks.
    void raise() const;

    // Pollable for reading (POLLIN): readable once raised.
    int ready_fd() const;

private:
    // The back end's descriptors.
    class Ends;

    explicit WakeEvent(std::unique_ptr<Ends> ends);

    std::unique_ptr<Ends> ends_;
};

}  // namespace platform
