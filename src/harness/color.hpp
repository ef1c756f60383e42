// Whether the report is colored. "auto" colors only when standard output is a
// terminal, TERM is not "dumb" and NO_COLOR is unset or empty (as no-color.org
// reads it).
#pragma once

#include "harness/options.hpp"

namespace harness {

bool use_color(ColorChoice choice);

}  // namespace harness
