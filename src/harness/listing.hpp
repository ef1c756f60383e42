// The --list output: one "NAME: test" line per selected case (ignored ones too);
// pretty adds a blank line and "N tests, 0 benchmarks", terse gives the lines only,
// json one "discovered" object per case and a closing "completed" object. JUnit
// has no listing form and uses the pretty one.
#pragma once

#include <ostream>

#include "harness/options.hpp"
#include "harness/selection.hpp"

namespace harness {

void print_listing(std::ostream& out, const Selection& selection, ReportFormat format);

}  // namespace harness
