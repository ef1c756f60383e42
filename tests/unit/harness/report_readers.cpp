#include "report_readers.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "demo_process.hpp"

namespace readers {
namespace {

namespace fs = std::filesystem;

// Counts the testcase elements as readers do (one with a failure is a failure, with
// an error an error, with skipped skipped) and checks the written totals by them.
constexpr const char* junit_counts_script = R"(
import json, sys, xml.dom.minidom
doc = xml.dom.minidom.parse(sys.argv[1])
counts = {"tests": 0, "failures": 0, "errors": 0, "skipped": 0}
for case in doc.getElementsByTagName("testcase"):
    counts["tests"] += 1
    for element, total in (("failure", "failures"), ("error", "errors"), ("skipped", "skipped")):
        if case.getElementsByTagName(element):
            counts[total] += 1
            break
for element in doc.getElementsByTagName("testsuites") + doc.getElementsByTagName("testsuite"):
    for total, count in counts.items():
        if element.hasAttribute(total):
            written = int(element.getAttribute(total))
            assert written == count, f"{element.tagName} {total}={written}, elements: {count}"
print(json.dumps(counts))
)";

Verdict verdict_of(const demo::DemoRun& run) {
    return {true, run.exit_code == 0, run.exit_code == 0 ? run.out : run.out + run.err};
}

}  // namespace

Verdict junit_schema(const fs::path& report) {
    const fs::path xmllint = "/usr/bin/xmllint";
    if (!fs::exists(xmllint)) {
        return {};
    }
    return verdict_of(demo::run(xmllint, {"--noout", "--schema", JENKINS_JUNIT_XSD, report}));
}

std::optional<Counts> junit_counts(const fs::path& report) {
    auto run = demo::run("/usr/bin/python3", {"-c", junit_counts_script, report});
    if (run.exit_code != 0) {
        ADD_FAILURE() << "the JUnit file does not read: " << run.err;
        return std::nullopt;
    }
    auto counted = nlohmann::json::parse(run.out);
    return Counts{counted["tests"], counted["failures"], counted["errors"], counted["skipped"]};
}

Verdict libtest_stream(const fs::path& stream) {
    const fs::path python = "/usr/bin/python3";
    if (!fs::exists(python)) {
        return {};
    }
    return verdict_of(demo::run(python, {LIBTEST_STREAM_CHECK, stream}));
}

}  // namespace readers
