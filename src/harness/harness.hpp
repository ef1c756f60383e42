// The harness entry for a fixed table of cases: reads the process's command line,
// lists, filters and runs the selected cases in parallel, reports, and returns the
// exit status (0 all passed, 101 a case failed, 2 usage error, 128+N on signal N).
#pragma once

#include <span>

#include "harness/descriptor.hpp"

namespace harness {

int run_main(std::span<const TestDescriptor> cases, int argc, char** argv);

}  // namespace harness
