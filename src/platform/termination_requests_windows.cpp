// The requests are console control events (Ctrl-C, Ctrl-Break, the console closing),
// taken by a handler that the system runs on a thread of its own. It sets the flag and
// an event that the next sleep takes, so that a request that comes between a loop's
// look at the flag and its sleep still cuts that sleep short. A handler has no
// context of its own: the flag and the event are the process's.
#include <windows.h>

#include <algorithm>
#include <atomic>

#include "platform/termination_requests.hpp"
#include "platform/handle_windows.hpp"

namespace platform {
namespace {

// Returning from a close ends the process: this is the time the program has to wind
// down by itself, as the system allows before ending it anyway.
constexpr DWORD close_grace_ms = 5000;

class TerminationRecord {
public:
    TerminationRecord() : requested_event_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

    void note() {
        requested_.store(true);
        SetEvent(requested_event_.get());
    }

    bool requested() const { return requested_.load(); }

    void sleep(std::chrono::milliseconds limit) const {
        limit = std::clamp(limit, std::chrono::milliseconds{0},
                           std::chrono::milliseconds{INFINITE - 1});
        if (!requested_event_) {
            Sleep(static_cast<DWORD>(limit.count()));
            return;
        }
        WaitForSingleObject(requested_event_.get(), static_cast<DWORD>(limit.count()));
    }

private:
    std::atomic<bool> requested_{false};
    windows::UniqueHandle requested_event_;
};

TerminationRecord& record() {
    static TerminationRecord the_record;
    return the_record;
}

BOOL WINAPI record_termination(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    record().note();
    if (event == CTRL_CLOSE_EVENT) {
        Sleep(close_grace_ms);
    }
    return TRUE;
}

}  // namespace

void record_termination_requests() {
    record();
    SetConsoleCtrlHandler(record_termination, TRUE);
}

bool termination_requested() {
    return record().requested();
}

void sleep_unless_asked_to_end(std::chrono::milliseconds limit) {
    record().sleep(limit);
}

}  // namespace platform
