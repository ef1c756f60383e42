// The program under test: the rook executable whose path is fixed when this
// executable is built. Cases start it only through this path.
#pragma once

#include <filesystem>

namespace handoff_integration {

std::filesystem::path program_under_test();

}  // namespace handoff_integration
