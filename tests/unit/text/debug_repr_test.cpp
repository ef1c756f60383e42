#include <gtest/gtest.h>

#include "text/debug_repr.hpp"

namespace {

TEST(DebugRepr, QuotesAndEscapesText) {
    EXPECT_EQ(text::debug("plain"), R"("plain")");
    EXPECT_EQ(text::debug(std::string("say \"hi\"\\")), R"("say \"hi\"\\")");
    EXPECT_EQ(text::debug("a\nb\tc\r\x1b"), R"("a\nb\tc\r\u{1b}")");
    EXPECT_EQ(text::debug(std::string_view("\0", 1)), R"("\0")");
    EXPECT_EQ(text::debug("caf\xC3\xA9"), "\"caf\xC3\xA9\"");
    EXPECT_EQ(text::debug("bad\xFF"), R"("bad\xFF")");
}

TEST(DebugRepr, EscapesEveryControlCharacterC0DelAndC1) {
    EXPECT_EQ(text::debug("\x01\x1f\x7f"), R"("\u{1}\u{1f}\u{7f}")");
    EXPECT_EQ(text::debug("c1\xC2\x80\xC2\x9b\xC2\x9F"), R"("c1\u{80}\u{9b}\u{9f}")");
    // The neighbours of C1 are printable and stay as they are.
    EXPECT_EQ(text::debug("\x7e\xC2\xA0\xC2\xBF"), "\"~\xC2\xA0\xC2\xBF\"");
    // A C1 lead byte cut off at the end is a stray byte, not a control character.
    EXPECT_EQ(text::debug("x\xC2"), R"("x\xC2")");
}

TEST(DebugRepr, RendersScalarsOptionalsAndLists) {
    EXPECT_EQ(text::debug(std::uint64_t{480}), "480");
    EXPECT_EQ(text::debug(-1), "-1");
    EXPECT_EQ(text::debug(true), "true");
    EXPECT_EQ(text::debug(std::optional<std::string>{}), "None");
    EXPECT_EQ(text::debug(std::optional<std::string>{"x"}), R"(Some("x"))");
    EXPECT_EQ(text::debug(std::optional<std::uint64_t>{60}), "Some(60)");
    EXPECT_EQ(text::debug(std::vector<std::string>{}), "[]");
    EXPECT_EQ(text::debug(std::vector<std::string>{"a", "-b"}), R"(["a", "-b"])");
    EXPECT_EQ(text::debug(std::filesystem::path("/tmp/a \"b\"")), R"("/tmp/a \"b\"")");
}

}  // namespace
