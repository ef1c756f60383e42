/*
 * Prints the selected cases, in the order of the selection, without running them. JSON goes
 * through its own function and the other formats share a plain text loop, with one flush at the
 * end for both.
 */
#include "harness/listing.hpp"

#include <nlohmann/json.hpp>

namespace harness {
namespace {

// The ordered JSON type keeps keys in the order they are written here, where the default one would
// sort them.
void print_json_listing(std::ostream& out, const Selection& selection) {
    using json = nlohmann::ordered_json;
    for (const PlannedCase& planned : selection.cases) {
        const TestDescriptor& test = *planned.test;
        json event = {{"type", "test"},
                      {"event", "discovered"},
                      {"name", test.name},
                      {"ignore", test.ignore},
                      {"source_path", test.source_file},
                      {"start_line", test.start_line},
                      {"start_col", test.start_column},
                      {"end_line", test.end_line},
                      {"end_col", test.end_column}};
        if (test.ignore_reason) {
            event["ignore_message"] = *test.ignore_reason;
        }
        // An indent of -1 keeps each object on one line. The replace handler substitutes invalid
        // UTF-8 in names or paths, on which dump() would otherwise throw.
        out << event.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
    }
    json completed = {{"type", "suite"},
                      {"event", "completed"},
                      {"tests", selection.cases.size()},
                      {"benchmarks", 0},
                      {"total", selection.cases.size()},
                      {"filtered_out", selection.filtered_out}};
    // The plain dump() is enough, as this object holds only fixed ASCII text and numbers.
    out << completed.dump() << '\n';
}

}  // namespace

void print_listing(std::ostream& out, const Selection& selection, ReportFormat format) {
    if (format == ReportFormat::json) {
        print_json_listing(out, selection);
    } else {
        for (const PlannedCase& planned : selection.cases) {
            out << planned.test->name << ": test\n";
        }
        if (format != ReportFormat::terse) {
            out << "\n" << selection.cases.size() << " tests, 0 benchmarks\n";
        }
    }
    out << std::flush;
}

}  // namespace harness
