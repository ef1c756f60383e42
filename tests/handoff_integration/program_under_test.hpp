// The program under test: the rook.exe the run judges. It is the one fixed when
// this executable is built unless --program or ROOK_EXE chose another for the run;
// outside a run (in unit tests of the fixtures) the built-in one. Cases start it
// only through this path.
#pragma once

#include <filesystem>

#include "harness/harness.hpp"

namespace handoff_integration {

std::filesystem::path program_under_test();

// What the suites' entry gives the harness to choose and check the program from.
harness::ProgramUnderTest program_choice();

}  // namespace handoff_integration
