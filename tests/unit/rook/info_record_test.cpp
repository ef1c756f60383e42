#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "rook/info_record.hpp"

namespace {

const rook::InfoRecord* record_of(const rook::Result<rook::InfoRecord>& result) {
    return result ? &result.value() : nullptr;
}

TEST(InfoRecord, ReadsTheListenerRecordOfAPerch) {
    const auto parsed = rook::parse_info_record(
        R"({"rook_id":"dup-bypass-test","started":"2026-04-19T00:00:00Z","mode":"listen","pid":4242,)"
        R"("session_id":"test","state":"listener"})");
    ASSERT_TRUE(record_of(parsed));
    const rook::InfoRecord expected{
        "dup-bypass-test", "2026-04-19T00:00:00Z", "listen", 4242, "test", "listener",
        std::nullopt};
    EXPECT_EQ(*record_of(parsed), expected);
}

struct PidCase {
    const char* name;
    const char* pid_json;
    friend void PrintTo(const PidCase& c, std::ostream* out) { *out << c.name; }
};

class UnusablePid : public testing::TestWithParam<PidCase> {};

// A pid that could address a process group, or none at all, must never be signalled.
TEST_P(UnusablePid, ReadsAsAbsent) {
    const std::string text = std::string(R"({"rook_id":"a","pid":)") + GetParam().pid_json + "}";
    const auto parsed = rook::parse_info_record(text);
    ASSERT_TRUE(record_of(parsed)) << text;
    EXPECT_FALSE(record_of(parsed)->pid) << text;
}

INSTANTIATE_TEST_SUITE_P(Pids, UnusablePid,
                         testing::Values(PidCase{"largest_u32", "4294967295"},
                                         PidCase{"beyond_i64", "18446744073709551615"},
                                         PidCase{"zero", "0"}, PidCase{"negative", "-1"},
                                         PidCase{"text", R"("123")"}, PidCase{"fraction", "12.5"},
                                         PidCase{"null", "null"}),
                         [](const testing::TestParamInfo<PidCase>& info) {
                             return info.param.name;
                         });

TEST(InfoRecord, MistypedOrMissingMembersReadAsEmpty) {
    const auto parsed = rook::parse_info_record(R"({"rook_id":7,"state":["x"]})");
    ASSERT_TRUE(record_of(parsed));
    EXPECT_EQ(record_of(parsed)->rook_id, "");
    EXPECT_EQ(record_of(parsed)->state, "");
    EXPECT_EQ(record_of(parsed)->session_id, "");
}

TEST(InfoRecord, RefusesTextThatIsNoObject) {
    for (const char* text : {"", "NOT JSON", "[1,2]", "\"pid\"", "{\"pid\":", "null"}) {
        EXPECT_FALSE(rook::parse_info_record(text)) << text;
    }
}

TEST(InfoRecord, FormatReadsBackUnchanged) {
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
    ASSERT_EQ(now.size(), 20u) << now;
    EXPECT_EQ(now[4], '-');
    EXPECT_EQ(now[10], 'T');
    EXPECT_EQ(now.back(), 'Z');
    // The current year, not whatever an unset calendar time would give.
    const std::time_t seconds = std::time(nullptr);
    std::tm utc{};
    ASSERT_NE(gmtime_r(&seconds, &utc), nullptr);
    EXPECT_EQ(now.substr(0, 4), std::to_string(utc.tm_year + 1900)) << now;
}

}  // namespace
