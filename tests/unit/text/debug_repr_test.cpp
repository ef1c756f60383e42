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
