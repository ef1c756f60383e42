// A flag that any thread raises and another waits for beside other handles (in a
// back end's wait loop, platform/capture.hpp). Once raised it stays raised: the waiter reads no value from it, it
// only learns that it was raised.
//
// Back ends: Linux uses an event counter descriptor; the portable one a pipe whose
// write end takes one byte per raise (a full pipe is raised already); Windows a
// manual-reset event.
#pragma once

#include <memory>

#include "platform/native.hpp"
#include "platform/system_result.hpp"

namespace platform {

class WakeEvent {
public:
    // Safe beside starts from other threads: the portable back end holds them off
    // while its pipe is not yet close-on-exec.
    static SystemResult<WakeEvent> create();

    WakeEvent(WakeEvent&&) noexcept;
    WakeEvent& operator=(WakeEvent&&) noexcept;
    ~WakeEvent();

    // From any thread, any number of times; never blocks.
    void raise() const;

    // For the back ends' wait loops: ready once raised.
    NativeHandle ready_handle() const;

private:
    // The back end's descriptors.
    class Ends;

    explicit WakeEvent(std::unique_ptr<Ends> ends);

    std::unique_ptr<Ends> ends_;
};

}  // namespace platform
