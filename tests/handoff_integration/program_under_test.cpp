/*
 * Settles which executable the cases start. The choice is read from the current case at each call,
 * and an empty path there selects the built-in one.
 */
#include "handoff_integration/program_under_test.hpp"

#include "harness/case_context.hpp"

namespace handoff_integration {

std::filesystem::path program_under_test() {
    const std::filesystem::path& chosen = harness::current_case().program_under_test;
    return chosen.empty() ? std::filesystem::path(ROOK_PROGRAM_UNDER_TEST) : chosen;
}

harness::ProgramUnderTest program_choice() {
    return {ROOK_PROGRAM_UNDER_TEST, "rook.exe", "ROOK_EXE"};
}

}  // namespace handoff_integration
