/*
 * Runs a table of byte strings through the lossy UTF-8 decoder and the validity check, holding the
 * two to one another.
 */
#include <gtest/gtest.h>

#include "text/utf8.hpp"

namespace {

struct LossyCase {
    // Becomes the test's name suffix, so it must be unique and use only letters, digits and
    // underscores.
    const char* name;
    std::string input;
    std::string expected;
};

const std::string fffd = "\xEF\xBF\xBD";

class LossyUtf8 : public testing::TestWithParam<LossyCase> {};

TEST_P(LossyUtf8, ReplacesEachMaximalSubpart) {
    EXPECT_EQ(text::lossy_utf8(GetParam().input), GetParam().expected);
    // Input is valid exactly when decoding leaves it unchanged.
    EXPECT_EQ(text::is_valid_utf8(GetParam().input), GetParam().input == GetParam().expected);
}

// A truncated but well-begun sequence yields one replacement: F0 9F 90 gives one. ED cannot be
// followed by A0, so ED A0 80 gives three.
INSTANTIATE_TEST_SUITE_P(
    Cases, LossyUtf8,
    testing::Values(
        LossyCase{"empty", "", ""}, LossyCase{"ascii", "hello", "hello"},
        LossyCase{"two_byte", "caf\xC3\xA9", "caf\xC3\xA9"},
        LossyCase{"four_byte", "\xF0\x9F\x90\xA6", "\xF0\x9F\x90\xA6"},
        LossyCase{"lone_continuation", "a\x80z", "a" + fffd + "z"},
        LossyCase{"overlong_lead", "\xC0\xAF", fffd + fffd},
        LossyCase{"truncated_three_byte_is_one_subpart", "\xE2\x82z", fffd + "z"},
        LossyCase{"truncated_at_end", "ok\xF0\x9F\x90", "ok" + fffd},
        LossyCase{"surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
        LossyCase{"beyond_unicode", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
        LossyCase{"invalid_byte_ff", "\xFF", fffd},
        LossyCase{"lead_then_ascii", "\xC3(", fffd + "("}),
    [](const auto& info) { return info.param.name; });

}  // namespace
