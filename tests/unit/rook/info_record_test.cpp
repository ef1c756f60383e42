/*
 * Checks how the text of a perch's info record becomes an InfoRecord and back. Parsing is strict
 * about the outer shape, which must be a whole JSON object, and lenient inside it: a member of the
 * wrong type or an unusable pid reads as empty while the rest of the record survives. The parsing
 * tests go through record_of, which turns a result into a pointer that can be asserted and then
 * read. The formatter is tested by parsing its own output, and the timestamp by its fixed layout
 * and the current year.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/native.hpp"
#include "rook/info_record.hpp"

namespace {

// Null when parsing failed. The pointer leads into the result passed in, so the result has to be a
// named variable that outlives it; a temporary would leave it dangling.
const rook::InfoRecord* record_of(const rook::Result<rook::InfoRecord>& result) {
    return result ? &result.value() : nullptr;
}

TEST(InfoRecord, ReadsTheListenerRecordOfAPerch) {
    const auto parsed = rook::parse_info_record(
        R"({"rook_id":"dup-bypass-test","started":"2026-04-19T00:00:00Z","mode":"listen","pid":4242,)"
        R"("session_id":"test","state":"listener"})");
    ASSERT_TRUE(record_of(parsed));
    // The text has no member for the last field, so that field is expected to be nullopt.
    const rook::InfoRecord expected{
        "dup-bypass-test", "2026-04-19T00:00:00Z", "listen", 4242, "test", "listener",
        std::nullopt};
    EXPECT_EQ(*record_of(parsed), expected);
}

// pid_json is pasted into the object as raw JSON, so a case can be a string with its quotes, a
// fraction or null as well as a number.
struct PidCase {
    const char* name;
    std::string pid_json;
    friend void PrintTo(const PidCase& c, std::ostream* out) { *out << c.name; }
};

class UnusablePid : public testing::TestWithParam<PidCase> {};

// One more than this system's largest pid (INT_MAX where a pid is a pid_t).
std::string beyond_the_largest_pid() {
    // Widening to 64 bits comes before the addition: 2147483647 + 1 gives 2147483648 here, but
    // would overflow in a 32-bit int.
    return std::to_string(std::int64_t{std::numeric_limits<platform::ProcessId>::max()} + 1);
}

// A pid that could address a process group, or none at all, must never be signalled.
TEST_P(UnusablePid, ReadsAsAbsent) {
    const std::string text = R"({"rook_id":"a","pid":)" + GetParam().pid_json + "}";
    const auto parsed = rook::parse_info_record(text);
    // A bad pid costs only the pid; the record itself must still be read.
    ASSERT_TRUE(record_of(parsed)) << text;
    EXPECT_FALSE(record_of(parsed)->pid) << text;
}

// The largest 32-bit value is one more such pid where a pid is a pid_t; on Windows
// it is the largest pid itself.
std::vector<PidCase> unusable_pids() {
    // 18446744073709551615 is 2^64 - 1, beyond a signed 64-bit integer, so a reader that converts
    // before checking the range could turn it into -1.
    std::vector<PidCase> pids{{"beyond_the_largest", beyond_the_largest_pid()},
                              {"beyond_i64", "18446744073709551615"},
                              {"zero", "0"},
                              {"negative", "-1"},
                              {"text", R"("123")"},
                              {"fraction", "12.5"},
                              {"null", "null"}};
    constexpr std::int64_t largest_pid = std::numeric_limits<platform::ProcessId>::max();
    // With a largest pid of 2147483647 the case is added; where the largest is 4294967295 the
    // comparison is false, because the value is then usable.
    if (largest_pid < 4294967295LL) {
        pids.push_back({"largest_u32", "4294967295"});
    }
    return pids;
}

INSTANTIATE_TEST_SUITE_P(Pids, UnusablePid, testing::ValuesIn(unusable_pids()),
                         [](const testing::TestParamInfo<PidCase>& info) {
                             return info.param.name;
                         });

// Three ways to be empty: rook_id is a number, state is an array, and session_id is not there at
// all.
TEST(InfoRecord, MistypedOrMissingMembersReadAsEmpty) {
    const auto parsed = rook::parse_info_record(R"({"rook_id":7,"state":["x"]})");
    ASSERT_TRUE(record_of(parsed));
    EXPECT_EQ(record_of(parsed)->rook_id, "");
    EXPECT_EQ(record_of(parsed)->state, "");
    EXPECT_EQ(record_of(parsed)->session_id, "");
}

TEST(InfoRecord, RefusesTextThatIsNoObject) {
    // The array, the string and null are valid JSON but no objects; the empty text, the bare words
    // and the cut object do not parse at all.
    for (const char* text : {"", "NOT JSON", "[1,2]", "\"pid\"", "{\"pid\":", "null"}) {
        EXPECT_FALSE(rook::parse_info_record(text)) << text;
    }
}

TEST(InfoRecord, FormatReadsBackUnchanged) {
    // The session id holds a quote and a newline, which must be escaped for the record to stay on
    // one line. One of the optional numbers is empty and the other is set, so both states make the
    // round trip.
    const rook::InfoRecord record{
        "phase25relo", "2026-05-21T00:00:00Z", "live", std::nullopt, "s\"1\n", "live", 77};
    const std::string text = rook::format_info_record(record);
    EXPECT_EQ(text.find('\n'), std::string::npos) << "one line: " << text;
    const auto parsed = rook::parse_info_record(text);
    ASSERT_TRUE(record_of(parsed));
    EXPECT_EQ(*record_of(parsed), record);
}

TEST(InfoRecord, TimestampIsUtcSeconds) {
    const std::string now = rook::utc_timestamp_now();
    // Ten characters of date, the T, eight of time and the Z make 20, as in 2026-04-19T00:00:00Z.
    // The assertion also guards the indexing below.
    ASSERT_EQ(now.size(), 20u) << now;
    EXPECT_EQ(now[4], '-');
    EXPECT_EQ(now[10], 'T');
    EXPECT_EQ(now.back(), 'Z');
    // The current year, not whatever an unset calendar time would give.
    const std::chrono::year_month_day today{
        std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
    EXPECT_EQ(now.substr(0, 4), std::to_string(static_cast<int>(today.year()))) << now;
}

}  // namespace
