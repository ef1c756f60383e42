// Start-up handoff: before any command runs, and unless the loop guard is set, the
// invocation is replaced by the newer executable the manifest offers (same
// arguments, environment plus BIX_TRAMPOLINE_GUARD=1). Returns only when there is
// nothing to hand over to or the exec failed; a failure is reported and the command
// then runs here.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "rook/environment.hpp"

namespace rook {

void run_trampoline(const std::vector<std::string>& args, const Environment& environment,
                    const std::filesystem::path& running_executable, std::ostream& err);

}  // namespace rook
