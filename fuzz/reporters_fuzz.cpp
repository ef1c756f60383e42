// The machine-read reports over a case whose texts are arbitrary bytes, as a program
// under test may print them: every JSON line parses as JSON and keeps a message that
// was valid UTF-8 as it was, and the JUnit document holds only XML 1.0 characters.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz_check.hpp"
#include "harness/json_reporter.hpp"
#include "harness/junit_reporter.hpp"
#include "text/utf8.hpp"

namespace {

using namespace std::chrono_literals;

// The input's texts, split at 0xFF, a byte that UTF-8 never uses; missing ones are empty.
struct Texts {
    // Several choices are read from this one byte: `% 4` gives the status, `>> 2` then `% 3` how a
    // child run ended, `>> 4` then `% 4` the cancellation, and 0x40 whether there are child runs.
    // So 0x51 (81) means status 1, ending 2 (20 % 3), cancellation 1 (5 % 4) and child runs
    // present.
    unsigned char selector = 0;
    std::string message;
    std::string program;
    std::string argument;
    std::string variable;
    std::string standard_error;
    std::string standard_output;
};

Texts texts_of(std::string_view input) {
    std::vector<std::string> fields;
    // The bound is `<=` so that an empty input still gives one empty field and a trailing
    // separator gives an empty last one. For "a", 0xFF, "b" the fields end at 1 and 3, then `at`
    // becomes 4 and the loop stops.
    for (std::size_t at = 0; at <= input.size();) {
        const std::size_t end = std::min(input.find('\xFF', at), input.size());
        fields.emplace_back(input.substr(at, end - at));
        at = end + 1;
    }
    // Pads a short input with empty texts and drops whatever follows the seventh field, so the
    // indexes below exist for any input.
    fields.resize(7);
    // Only the first byte of field 0 counts, the rest of that field is ignored. The selector is
    // never 0xFF, since that byte separates fields.
    return {fields[0].empty() ? static_cast<unsigned char>(0) : static_cast<unsigned char>(fields[0][0]),
            fields[1], fields[2], fields[3], fields[4], fields[5], fields[6]};
}

const harness::TestDescriptor& fuzzed_case() {
    // Static because results and the suite start hold its address: the pointers must stay good for
    // as long as a reporter may follow them.
    static const harness::TestDescriptor test = [] {
        harness::TestDescriptor described;
        described.name = "reported_case";
        described.source_file = "fuzz/reporters_fuzz.cpp";
        described.start_line = 1;
        return described;
    }();
    return test;
}

harness::ChildRunRecord child_run(const Texts& texts) {
    harness::ChildRunRecord record;
    record.program = texts.program;
    record.args = {texts.argument, "--once"};
    record.environment = {{"ROOK_HANDOFF_CHILD", texts.variable}};
    record.time_limit = harness::TimeLimit{30s, harness::TimeLimit::Source::case_limit};
    // One of the three endings is set per record and the other two keep their defaults. Selector
    // 12 gives 3 % 3 = 0, an exit code of 12; selector 4 gives 1, a signal; selector 8 gives 2, a
    // run that never took place.
    switch ((texts.selector >> 2) % 3) {
        case 0: record.exit_code = texts.selector; break;
        case 1: record.signal = 6; break;
        default: record.not_run = texts.variable; break;
    }
    record.wall_time = 1500ms;
    // The second argument follows the input, from 0 to 254, so that cuts at many places in the
    // text are tried, also inside a multi-byte character. Standard output goes without that
    // argument.
    record.standard_error = harness::tail_of(texts.standard_error, texts.selector);
    record.standard_output = harness::tail_of(texts.standard_output);
    return record;
}

harness::CaseResult case_result(const Texts& texts) {
    harness::CaseResult result;
    result.test = &fuzzed_case();
    // Picked by numeric value, 0 to 3, so reordering the enumerators changes which status a saved
    // input stands for.
    result.status = static_cast<harness::CaseStatus>(texts.selector % 4);
    // Set whatever the status is, so the reporters also meet a passed case that carries a failure.
    // The same goes for the cancellation below.
    result.failure = harness::CaseFailure{
        texts.message, harness::SourcePosition{"fuzz/reporters_fuzz.cpp", 7, 3}};
    result.duration = 250ms;
    // Every way a case can be cancelled, each written differently by the reporters.
    constexpr std::array<std::pair<harness::Cancellation, const char*>, 4> cancellations{{
        {harness::Cancellation::cut_off, "cut off by SIGINT"},
        {harness::Cancellation::not_started, "not started: interrupted by SIGINT"},
        {harness::Cancellation::not_run, "not run: the run could not be carried out"},
        {harness::Cancellation::unfinished, "the run did not finish"},
    }};
    const auto& [cancellation, reason] = cancellations[(texts.selector >> 4) % 4];
    result.cancellation = cancellation;
    result.cancel_reason = reason;
    if (texts.selector & 0x40) {
        // Two equal records, so that output for more than one run per case is covered as well.
        result.child_runs.push_back(child_run(texts));
        result.child_runs.push_back(child_run(texts));
    }
    return result;
}

// Plays one whole suite of a single case in the order a reporter expects. `out` must be the stream
// `reporter` was made with, and its text is taken only after suite_finished, so anything written
// at the end is included.
std::string report(harness::Reporter& reporter, std::ostringstream& out, const Texts& texts) {
    harness::SuiteStart start;
    start.selected = 1;
    start.to_run = {&fuzzed_case()};
    start.program = texts.program;
    reporter.suite_started(start);
    reporter.case_started(fuzzed_case());
    const harness::CaseResult result = case_result(texts);
    reporter.case_finished(result);
    harness::SuiteSummary summary;
    // Two of the four statuses leave both counts at 0.
    summary.failed = result.status == harness::CaseStatus::failed ? 1 : 0;
    summary.passed = result.status == harness::CaseStatus::passed ? 1 : 0;
    reporter.suite_finished(summary);
    return out.str();
}

void check_json_lines(const Texts& texts) {
    std::ostringstream out;
    const auto reporter = harness::make_json_reporter(out, {.report_time = true, .show_output = true});
    std::istringstream lines(report(*reporter, out, texts));
    std::string line;
    while (std::getline(lines, line)) {
        // With `false` as the last argument a parse failure comes back as a discarded value
        // instead of an exception, so the check below can report it.
        const auto event = nlohmann::json::parse(line, nullptr, false);
        FUZZ_CHECK(!event.is_discarded());
        FUZZ_CHECK(event.is_object());
        // `value` throws on anything but an object, so this must stay behind the is_object check.
        const bool failure_event = event.value("type", "") == "test" && event.contains("message") &&
                                   event.value("event", "") == "failed";
        // A JSON string cannot carry ill-formed UTF-8 unchanged, so only a well-formed message is
        // required to come back equal.
        if (failure_event && text::is_valid_utf8(texts.message)) {
            FUZZ_CHECK(event["message"] == texts.message);
        }
    }
}

// Char ::= #x9 | #xA | #xD | [#x20-#xD7FF] | [#xE000-#xFFFD] | [#x10000-#x10FFFF]
bool is_xml_character(char32_t c) {
    // This is stricter than UTF-8: U+0000 and U+001B are well-formed there but fail here.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The code points of `text`, or nothing when it is not UTF-8.
std::optional<std::vector<char32_t>> code_points(std::string_view text) {
    // The decoding below has no bounds or continuation checks of its own and relies on this test
    // for them.
    if (!text::is_valid_utf8(text)) {
        return std::nullopt;
    }
    std::vector<char32_t> out;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The mask keeps the payload bits of the lead byte: 0x1F for length 2, 0x0F for 3, 0x07
        // for 4. For E2 82 AC that leaves 2, then 2 * 64 + 2 = 130, then 130 * 64 + 44 = 8364,
        // which is U+20AC.
        char32_t value = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t i = 1; i < length; ++i) {
            value = (value << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
        }
        out.push_back(value);
        at += length;
    }
    return out;
}

void check_junit(const Texts& texts) {
    std::ostringstream out;
    const auto reporter = harness::make_junit_reporter(out, "handoff_integration",
                                                       {.report_time = true, .show_output = true});
    const auto characters = code_points(report(*reporter, out, texts));
    // Must come before the loop, which dereferences the optional.
    FUZZ_CHECK(characters.has_value());
    for (const char32_t c : *characters) {
        FUZZ_CHECK(is_xml_character(c));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Texts texts = texts_of(fuzz::bytes_of(data, size));
    // Each check renders the same texts with its own stream and reporter, so neither sees the
    // other's output.
    check_json_lines(texts);
    check_junit(texts);
    return 0;
}
