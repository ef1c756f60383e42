// Whether a poll listens on a perch, told from the perch alone, as the cases that
// must act while a poll runs see it.
#pragma once

#include <filesystem>

namespace handoff_contract {

// A listener other than this process claims the perch: marked ready, its record
// names another process.
bool claimed_by_listener(const std::filesystem::path& perch);

}  // namespace handoff_contract
