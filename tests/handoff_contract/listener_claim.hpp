// Whether a poll listens on a perch, told from the perch alone, as the cases that
// must act while a poll runs see it.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>

namespace handoff_contract {

// A listener other than this process claims the perch: marked ready, its record
// names another process.
bool claimed_by_listener(const std::filesystem::path& perch);

// Waits until a listener claims `perch` and `also` holds, for at most `limit` or until
// a stop is requested. Why that did not happen; empty when it did.
std::string await_claim(
    const std::stop_token& stop, const std::filesystem::path& perch,
    std::chrono::milliseconds limit, const std::function<bool()>& also = [] { return true; });

}  // namespace handoff_contract
