/*
 * Runs one table of strings through json_escape twice: against the exact escaped text, and back
 * through a JSON parser. The second check means that a wrong expected text in the table cannot
 * hide a wrong escape.
 */
#include "support/json_text.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

namespace support {
namespace {

struct EscapeCase {
    const char* name;
    std::string raw;
    std::string escaped;

    // Lets failures show the case name in place of raw control bytes.
    friend void PrintTo(const EscapeCase& param, std::ostream* out) { *out << param.name; }
};

class JsonEscape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(JsonEscape, EscapesOnlyWhatJsonRequires) {
    EXPECT_EQ(json_escape(GetParam().raw), GetParam().escaped);
}

TEST_P(JsonEscape, RoundTripsThroughAJsonReader) {
    // json_escape adds no quotes of its own, so they are put around its result to make a JSON
    // string.
    const auto decoded = nlohmann::json::parse("\"" + json_escape(GetParam().raw) + "\"");
    EXPECT_EQ(decoded.get<std::string>(), GetParam().raw);
}

// The NUL is appended as a counted string, because a plain literal would end at it.
INSTANTIATE_TEST_SUITE_P(
    Values, JsonEscape,
    ::testing::Values(
        EscapeCase{"plain_path", "/tmp/rook-abc/install", "/tmp/rook-abc/install"},
        EscapeCase{"backslashes", R"(C:\Users\a)", R"(C:\\Users\\a)"},
        EscapeCase{"double_quotes", R"(/tmp/say "hi")", R"(/tmp/say \"hi\")"},
        EscapeCase{"short_escapes", "a\nb\tc\rd\be\ff", R"(a\nb\tc\rd\be\ff)"},
        EscapeCase{"other_controls_and_nul", std::string("x\x01y\x1f", 4) + std::string(1, '\0'),
                   R"(x\u0001y\u001f\u0000)"},
        EscapeCase{"del_and_utf8_as_is", "del\x7f/\xc3\xa9t\xc3\xa9", "del\x7f/\xc3\xa9t\xc3\xa9"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace support
