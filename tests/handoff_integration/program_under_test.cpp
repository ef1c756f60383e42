#include "handoff_integration/program_under_test.hpp"

namespace handoff_integration {

std::filesystem::path program_under_test() {
    return ROOK_PROGRAM_UNDER_TEST;
}

}  // namespace handoff_integration
