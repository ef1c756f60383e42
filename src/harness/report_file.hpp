// The report kept in a file (--logfile).
#pragma once

#include <memory>
#include <ostream>
#include <filesystem>
#include <string>
#include <variant>

#include "harness/reporter.hpp"

namespace harness {

// The reporter of --logfile, writing `format` (json or junit) to `file` as
// report_target.hpp describes; when the file cannot be opened, the reason comes back.
std::variant<std::unique_ptr<Reporter>, std::string> open_report_file(
    const std::filesystem::path& file, ReportFormat format, std::string suite_name,
    ReportDetail detail);

}  // namespace harness
