// How the contract cases quote a run of the program under test in their failures.
#pragma once

#include <string>

#include "process/process.hpp"

namespace handoff_contract {

// "exit=<code> stderr='<standard error>' stdout='<standard output>'"
std::string streams(const process::RunResult& run);

}  // namespace handoff_contract
