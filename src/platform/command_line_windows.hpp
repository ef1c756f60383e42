// Internal to the Windows back ends: a command line that a program's C runtime splits
// back into exactly the arguments given. Windows hands a program one string; the C
// runtime (and CommandLineToArgvW) split it on spaces and tabs outside quotes, where
// backslashes are literal unless they come before a quote: 2n backslashes and a
// quote are n backslashes and the quote's opening or closing, 2n+1 backslashes and a
// quote are n backslashes and a literal quote.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::windows {

// One argument, quoted only when it needs it (empty, or holding a space, tab,
// line feed, vertical tab or quote).
std::wstring quoted_argument(std::wstring_view argument);

// The program's name comes first and is split by another rule (no backslash escapes,
// quotes only toggle), so it is always quoted; a name holding a quote cannot be
// given and gives nothing.
std::wstring command_line(std::wstring_view program, const std::vector<std::wstring>& arguments);

// The same from an argument vector of UTF-8 text, the program's name first; absent
// when an argument is not valid UTF-8 or the name cannot be given.
std::optional<std::wstring> quoted_command_line(const std::vector<std::string>& args);

}  // namespace platform::windows
