#include "report_readers.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string_view>
#include <utility>

#include "demo_process.hpp"
#include "support/support.hpp"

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

// The readers as the build found them; empty where the tests cannot start them (a
// Windows test has no Python or xmllint of its own).
const fs::path python = READER_PYTHON;
const fs::path xmllint = READER_XMLLINT;

bool installed(const fs::path& reader) {
    return !reader.empty() && fs::exists(reader);
}

// The value of attribute `name` in the start tag `tag`, when it has one.
std::optional<std::size_t> attribute_of(std::string_view tag, std::string_view name) {
    const std::string key = " " + std::string(name) + "=\"";
    const std::size_t at = tag.find(key);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    return std::stoul(std::string(tag.substr(at + key.size())));
}

// The start tag at `at` up to its '>'.
std::string_view tag_at(std::string_view text, std::size_t at) {
    const std::size_t end = text.find('>', at);
    return text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at + 1);
}

// Without Python: the same counts, by the elements' tags. It takes the file as
// the harness writes it (no comments, markup only in tags) and does not check that
// it is well formed.
std::optional<Counts> counted_by_tags(const std::string& text) {
    Counts counts;
    for (std::size_t at = text.find("<testcase "); at != std::string::npos;
         at = text.find("<testcase ", at + 1)) {
        ++counts.tests;
        const std::string_view tag = tag_at(text, at);
        const std::size_t end = tag.ends_with("/>") ? at : text.find("</testcase>", at);
        const std::string_view body(text.data() + at,
                                    (end == std::string::npos ? text.size() : end) - at);
        if (body.find("<failure") != std::string_view::npos) {
            ++counts.failures;
        } else if (body.find("<error") != std::string_view::npos) {
            ++counts.errors;
        } else if (body.find("<skipped") != std::string_view::npos) {
            ++counts.skipped;
        }
    }
    for (const char* element : {"<testsuites", "<testsuite "}) {
        for (std::size_t at = text.find(element); at != std::string::npos;
             at = text.find(element, at + 1)) {
            const std::string_view tag = tag_at(text, at);
            for (const auto& [name, count] : {std::pair{"tests", counts.tests},
                                              {"failures", counts.failures},
                                              {"errors", counts.errors},
                                              {"skipped", counts.skipped}}) {
                const auto written = attribute_of(tag, name);
                if (written && *written != count) {
                    ADD_FAILURE() << element << " " << name << "=" << *written
                                  << ", elements: " << count;
                    return std::nullopt;
                }
            }
        }
    }
    return counts;
}

Verdict verdict_of(const demo::DemoRun& run) {
    return {true, run.exit_code == 0, run.exit_code == 0 ? run.out : run.out + run.err};
}

}  // namespace

Verdict junit_schema(const fs::path& report) {
    if (!installed(xmllint)) {
        return {};
    }
    return verdict_of(
        demo::run(xmllint, {"--noout", "--schema", JENKINS_JUNIT_XSD, report.string()}));
}

std::optional<Counts> junit_counts(const fs::path& report) {
    if (!installed(python)) {
        return counted_by_tags(support::read_file(report));
    }
    auto run = demo::run(python, {"-c", junit_counts_script, report.string()});
    if (run.exit_code != 0) {
        ADD_FAILURE() << "the JUnit file does not read: " << run.err;
        return std::nullopt;
    }
    auto counted = nlohmann::json::parse(run.out);
    return Counts{counted["tests"], counted["failures"], counted["errors"], counted["skipped"]};
}

Verdict libtest_stream(const fs::path& stream) {
    if (!installed(python)) {
        return {};
    }
    return verdict_of(demo::run(python, {LIBTEST_STREAM_CHECK, stream.string()}));
}

}  // namespace readers
