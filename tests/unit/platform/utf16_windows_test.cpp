/*
 * Converts text from UTF-8 to UTF-16 and back, and checks that malformed input in either direction
 * gives an empty result.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/utf16_windows.hpp"

namespace {

using platform::windows::to_utf16;
using platform::windows::to_utf8;

TEST(Utf16, RoundTripsEveryPlaneAndTheEmptyText) {
    // The non-empty samples hold characters of one, two, three and four UTF-8 bytes; only the last
    // needs two UTF-16 units.
    for (const std::string& text : {std::string(), std::string("plain"), std::string("caf\xc3\xa9"),
                                   std::string("\xe2\x82\xac 100"),
                                   std::string("\xf0\x9f\x90\xa6 rook")}) {
        const std::optional<std::wstring> wide = to_utf16(text);
        ASSERT_TRUE(wide) << text;
        EXPECT_EQ(to_utf8(*wide), text);
    }
    EXPECT_EQ(to_utf16("\xf0\x9f\x90\xa6")->size(), 2u);  // a surrogate pair
}

TEST(Utf16, RefusesWhatIsNotTextRatherThanReplacingIt) {
    EXPECT_FALSE(to_utf16("\xff"));
    EXPECT_FALSE(to_utf16("\xc3"));          // cut short
    EXPECT_FALSE(to_utf8(std::wstring(1, wchar_t(0xd800))));  // a lone surrogate
}

}  // namespace
