// Whether a process that only waits sleeps while it does, watched from outside for a
// while: it must give up the processor of its own accord at least once, where the
// system counts that (load cannot fake it), and use less than a quarter of the time
// in processor time, far above what sleeping costs and below what spinning takes
// wherever it gets a fair share of a core.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <stop_token>
#include <string>

namespace handoff_contract {

// Watches `pid` for `span`, or until `stop`, then asks `still_itself` whether it is
// still the process meant. Why it did not sleep, starting with `what`; empty when it
// did.
std::string why_not_sleeping(pid_t pid, const std::string& what, std::chrono::milliseconds span,
                             const std::stop_token& stop,
                             const std::function<bool()>& still_itself);

}  // namespace handoff_contract
