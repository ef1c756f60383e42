#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The programs' manifest makes the narrow calls that remain (getenv, fopen, the C
// runtime's argv) speak UTF-8; without it they use the ANSI code page and garble
// every non-ASCII name.
TEST(CodePage, NarrowCallsSpeakUtf8) {
    EXPECT_EQ(GetACP(), UINT{CP_UTF8});
    // Set through the C runtime, whose narrow copy of the environment getenv reads.
    ASSERT_EQ(_wputenv_s(L"ROOK_CODE_PAGE_PROBE", L"caf\u00e9 \u20ac"), 0);
    const char* narrow = std::getenv("ROOK_CODE_PAGE_PROBE");
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(std::string(narrow), "caf\xc3\xa9 \xe2\x82\xac");
    _wputenv_s(L"ROOK_CODE_PAGE_PROBE", L"");
}

}  // namespace
