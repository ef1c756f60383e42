#include "harness/reporter.hpp"

namespace harness {

std::unique_ptr<Reporter> make_reporter(const ReportStyle& style, std::ostream& out) {
    switch (style.format) {
        case ReportFormat::terse:
            return make_human_reporter(out, true, style.color);
        case ReportFormat::json:
            return make_json_reporter(out);
        case ReportFormat::junit:
            return make_junit_reporter(out, style.suite_name);
        case ReportFormat::pretty:
            break;
    }
    return make_human_reporter(out, false, style.color);
}

}  // namespace harness
