#include "handoff_integration/json_text.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace handoff_integration {
namespace {

struct EscapeCase {
    std::string raw;
    std::string escaped;
};

class JsonEscape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(JsonEscape, EscapesOnlyWhatJsonRequires) {
    EXPECT_EQ(json_escape(GetParam().raw), GetParam().escaped);
}

TEST_P(JsonEscape, RoundTripsThroughAJsonReader) {
    const auto decoded = nlohmann::json::parse("\"" + json_escape(GetParam().raw) + "\"");
    EXPECT_EQ(decoded.get<std::string>(), GetParam().raw);
}

INSTANTIATE_TEST_SUITE_P(
    Values, JsonEscape,
    ::testing::Values(EscapeCase{"/tmp/rook-abc/install", "/tmp/rook-abc/install"},
                      EscapeCase{R"(C:\Users\a)", R"(C:\\Users\\a)"},
                      EscapeCase{R"(/tmp/say "hi")", R"(/tmp/say \"hi\")"},
                      EscapeCase{"a\nb\tc\rd\be\ff", R"(a\nb\tc\rd\be\ff)"},
                      EscapeCase{std::string("x\x01y\x1f", 4) + std::string(1, '\0'),
                                 R"(x\u0001y\u001f\u0000)"},
                      EscapeCase{"del\x7f/\xc3\xa9t\xc3\xa9", "del\x7f/\xc3\xa9t\xc3\xa9"}));

}  // namespace
}  // namespace handoff_integration
