// The C runtime's rules: inside quotes, 2n backslashes before a quote are n
// backslashes and the quote closes; 2n+1 are n and a literal quote; backslashes
// before anything else are themselves.
#include "platform/command_line_windows.hpp"

#include "platform/utf16_windows.hpp"

namespace platform::windows {
namespace {

bool needs_quotes(const std::wstring& arg) {
    return arg.empty() || arg.find_first_of(L" \t\n\v\"") != std::wstring::npos;
}

void append_quoted(std::wstring& line, const std::wstring& arg) {
    if (!needs_quotes(arg)) {
        line += arg;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        const std::size_t doubled = c == L'"' ? backslashes * 2 + 1 : backslashes;
        line.append(doubled, L'\\');
        line += c;
        backslashes = 0;
    }
    // The closing quote must not be escaped by them.
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

}  // namespace

std::optional<std::wstring> quoted_command_line(const std::vector<std::string>& args) {
    std::wstring line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::optional<std::wstring> arg = to_utf16(args[i]);
        if (!arg) {
            return std::nullopt;
        }
        if (i == 0) {
            line += L'"' + *arg + L'"';
            continue;
        }
        line += L' ';
        append_quoted(line, *arg);
    }
    return line;
}

}  // namespace platform::windows
