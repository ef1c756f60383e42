// Whether processes that only wait sleep while they do, watched from outside for a
// while: each must use less than a quarter of the time in processor time, far above
// what sleeping costs and below what spinning takes wherever it gets a fair share of a
// core, and one that ran at all must have given up the processor of its own accord at
// least once, where the system counts that (load cannot fake it). One blocked all the
// while in a single wait uses next to nothing and sleeps too.
#pragma once

#include <chrono>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/native.hpp"

namespace handoff_contract {

// One process to watch: `what` names it in the verdict, and `still_itself` tells at
// the end whether it is still the process meant.
struct Watched {
    platform::ProcessId pid;
    std::string what;
    std::function<bool()> still_itself;
};

// Watches them all at once for `span`, then gives why the first that did not sleep
// did not, starting with its `what`; empty when all did. A watch that `stop` cuts
// short judges nothing and says so.
std::string why_not_sleeping(const std::vector<Watched>& watched, std::chrono::milliseconds span,
                             const std::stop_token& stop);

// The same for one process.
std::string why_not_sleeping(platform::ProcessId pid, const std::string& what,
                             std::chrono::milliseconds span, const std::stop_token& stop,
                             const std::function<bool()>& still_itself);

}  // namespace handoff_contract
