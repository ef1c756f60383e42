// The report kept in a file (--logfile).
#pragma once

#include <memory>
#include <ostream>
#include <filesystem>
#include <string>

#include "harness/harness_error.hpp"
#include "harness/reporter.hpp"

namespace harness {

// The reporter of --logfile, writing `format` (json or junit) to `file` as
// report_target.hpp describes; when the file cannot be opened, an error naming the
// file and the reason.
HarnessResult<std::unique_ptr<Reporter>> open_report_file(
    const std::filesystem::path& file, ReportFormat format, std::string suite_name,
    ReportDetail detail);

}  // namespace harness
