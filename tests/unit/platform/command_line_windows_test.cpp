/*
 * Checks the quoting of Windows command lines from both sides: quoted_argument against spelled-out
 * results, and command_line by letting the system split its line again. The round trip uses the
 * shared list of awkward arguments, converted to UTF-16.
 */
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "awkward_arguments.hpp"
#include "platform/command_line_windows.hpp"
#include "platform/utf16_windows.hpp"

namespace {

using platform::windows::command_line;
using platform::windows::quoted_argument;

// How CommandLineToArgvW, which splits as the C runtime does, reads a line back.
std::vector<std::wstring> split(const std::wstring& line) {
    int count = 0;
    LPWSTR* split = CommandLineToArgvW(line.c_str(), &count);
    std::vector<std::wstring> arguments(split, split + count);
    // The array and its strings are one block from CommandLineToArgvW, freed with LocalFree once
    // the strings are copied.
    LocalFree(split);
    return arguments;
}

std::vector<std::wstring> awkward_arguments() {
    std::vector<std::wstring> wide;
    for (const std::string& argument : test_arguments::awkward) {
        wide.push_back(*platform::windows::to_utf16(argument));
    }
    return wide;
}

TEST(CommandLine, QuotesOnlyWhatTheRuntimeWouldSplitOrStrip) {
    // A backslash is doubled only before a quote. The one ending "trailing space\" comes to stand
    // before the closing quote, so it becomes two; in back\"quote it becomes two, and a third
    // escapes the quote itself.
    const struct {
        std::wstring argument;
        std::wstring quoted;
    } cases[] = {
        {L"plain", L"plain"},
        {L"C:\\dir\\", L"C:\\dir\\"},  // backslashes are literal unless before a quote
        {L"", L"\"\""},
        {L"two words", L"\"two words\""},
        {L"tab\there", L"\"tab\there\""},
        {L"trailing space\\", L"\"trailing space\\\\\""},
        {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
        {L"back\\\"quote", L"\"back\\\\\\\"quote\""},
        {L"%PATH%", L"%PATH%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quoted_argument(c.argument), c.quoted);
    }
}

TEST(CommandLine, SplitsBackIntoTheSameArguments) {
    const std::wstring program = L"C:\\Program Files\\rook\\child.exe";
    const std::vector<std::wstring> awkward = awkward_arguments();
    std::vector<std::wstring> expected{program};
    expected.insert(expected.end(), awkward.begin(), awkward.end());
    EXPECT_EQ(split(command_line(program, awkward)), expected);
}

TEST(CommandLine, RefusesAProgramNameHoldingAQuote) {
    // The program's name is split by simpler rules, in which a backslash cannot escape a quote, so
    // no quoting could carry this name. The empty line is the refusal.
    EXPECT_TRUE(command_line(L"C:\\a\"b.exe", {L"x"}).empty());
}

}  // namespace
