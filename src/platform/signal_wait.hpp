// Taking signals without handlers, for the POSIX back ends of the interfaces here
// (interrupt_requests.hpp); the layers above name no signals to wait for. The caller
// keeps the signals blocked in every thread, so that they stay pending, and takes
// them here in ordinary code. Taking a signal removes it from the pending ones,
// whether it was sent to the process or to the calling thread. While one thread
// waits for a set of signals, no other thread takes any of them.
//
// Back ends: each says which system call takes the signal. The portable one has no
// bounded wait for a signal: it looks at what is pending, then sleeps a short tick,
// until the bound passes.
#pragma once

#include <chrono>
#include <optional>
#include <span>

#include "platform/system_result.hpp"

namespace platform {

// Waits at most `limit` for one of `signals` and takes it; absent when none came
// (also when the wait was cut short). Fails when the system refuses the wait.
SystemResult<std::optional<int>> take_signal(std::span<const int> signals,
                                             std::chrono::milliseconds limit);

// Takes one of `signals` that is pending now, without waiting; absent when none is.
SystemResult<std::optional<int>> take_pending_signal(std::span<const int> signals);

}  // namespace platform
