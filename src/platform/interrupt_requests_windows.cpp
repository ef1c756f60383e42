// The requests are console control events, taken by a handler while held: Ctrl-C
// (SIGINT), Ctrl-Break (SIGBREAK, the C signal that carries it) and the console
// closing (SIGTERM; Windows has no hang-up signal). The system runs the handler on a
// thread of its own, so it only records the request and wakes the taker. A handler
// has no context of its own: what it records to is the one mailbox of the process.
#include <windows.h>

#include <condition_variable>
#include <csignal>
#include <deque>
#include <mutex>

#include "platform/interrupt_requests.hpp"

namespace platform {
namespace {

// How long a closing console waits for the taker to wind down before the system
// ends the process anyway, as it does once the handler returns.
constexpr std::chrono::seconds close_grace{5};

class InterruptMailbox {
public:
    void hold() {
        const std::lock_guard lock(mutex_);
        ++holders_;
    }

    void release() {
        {
            const std::lock_guard lock(mutex_);
            if (--holders_ == 0) {
                pending_.clear();
            }
        }
        released_.notify_all();
    }

    // False when nobody holds requests: then the system's own handling applies.
    bool post(int signal_number) {
        {
            const std::lock_guard lock(mutex_);
            if (holders_ == 0) {
                return false;
            }
            pending_.push_back(signal_number);
        }
        arrived_.notify_all();
        return true;
    }

    std::optional<int> take(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        if (!arrived_.wait_for(lock, limit, [this] { return !pending_.empty(); })) {
            return std::nullopt;
        }
        const int signal_number = pending_.front();
        pending_.pop_front();
        return signal_number;
    }

    void await_release(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        released_.wait_for(lock, limit, [this] { return holders_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::condition_variable released_;
    std::deque<int> pending_;
    int holders_ = 0;
};

InterruptMailbox& mailbox() {
    static InterruptMailbox the_mailbox;
    return the_mailbox;
}

std::optional<int> signal_for(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
            return SIGINT;
        case CTRL_BREAK_EVENT:
            return SIGBREAK;
        case CTRL_CLOSE_EVENT:
            return SIGTERM;
        default:
            return std::nullopt;
    }
}

BOOL WINAPI hold_control_event(DWORD event) {
    const std::optional<int> signal_number = signal_for(event);
    if (!signal_number || !mailbox().post(*signal_number)) {
        return FALSE;
    }
    // Returning from a close ends the process: the taker gets its grace first.
    if (event == CTRL_CLOSE_EVENT) {
        mailbox().await_release(close_grace);
    }
    return TRUE;
}

}  // namespace

struct HeldInterrupts::Before {};

HeldInterrupts::HeldInterrupts() : before_(std::make_unique<Before>()) {
    mailbox().hold();
    SetConsoleCtrlHandler(hold_control_event, TRUE);
}

HeldInterrupts::~HeldInterrupts() {
    SetConsoleCtrlHandler(hold_control_event, FALSE);
    mailbox().release();
}

SystemResult<std::optional<InterruptRequest>> take_interrupt(std::chrono::milliseconds limit) {
    const std::optional<int> taken = mailbox().take(limit);
    if (!taken) {
        return std::optional<InterruptRequest>();
    }
    return std::optional<InterruptRequest>(InterruptRequest{*taken});
}

// What the system ends a console program with on a control event it does not handle.
int exit_status_on(InterruptRequest) {
    return static_cast<int>(STATUS_CONTROL_C_EXIT);
}

}  // namespace platform
