// The report as JSON lines, one object per event, in the event grammar of libtest's
// json format (see json_reporter.cpp) with members of its own beside.
#pragma once

#include <memory>
#include <ostream>

#include "harness/reporter.hpp"

namespace harness {

std::unique_ptr<Reporter> make_json_reporter(std::ostream& out, ReportDetail detail = {});

}  // namespace harness
