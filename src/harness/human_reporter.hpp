// The reports for people: pretty (the default) and terse, in color on request.
#pragma once

#include <memory>
#include <ostream>

#include "harness/reporter.hpp"

namespace harness {

std::unique_ptr<Reporter> make_human_reporter(std::ostream& out, bool terse, bool color,
                                              ReportDetail detail = {});

}  // namespace harness
