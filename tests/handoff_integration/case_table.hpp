// The registry handed to the harness: the twenty cases in ascending byte order of
// their names, each with the position of its name in its scenario source
// (repository-relative file, 1-based line and columns, end column one past the
// name), kind integration, and chain_root_still_uses_stdio_relay ignored.
#pragma once

#include <span>

#include "harness/descriptor.hpp"

namespace handoff_integration {

std::span<const harness::TestDescriptor> case_table();

}  // namespace handoff_integration
