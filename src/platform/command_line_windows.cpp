/*
 * Builds one Windows command line from UTF-8 arguments. Each is converted to UTF-16 first, then
 * the program's name is wrapped in plain quotes and the rest are escaped as needed, joined by
 * single spaces.
 */
#include "platform/command_line_windows.hpp"

#include "platform/utf16_windows.hpp"

namespace platform::windows {

std::wstring quoted_argument(std::wstring_view argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
        return std::wstring(argument);
    }
    std::wstring quoted = L"\"";
    // Length of the current backslash run, held back until the next character shows how to write
    // it: one backslash before a quote becomes three, one before a letter stays one.
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count only before a quote, the argument's own or the closing one.
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        quoted += c;
        backslashes = 0;
    }
    // A trailing run is doubled so that it cannot escape the closing quote: one final backslash
    // becomes two.
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

std::wstring command_line(std::wstring_view program, const std::vector<std::wstring>& arguments) {
    if (program.find(L'"') != std::wstring_view::npos) {
        return {};
    }
    std::wstring line = L"\"" + std::wstring(program) + L"\"";
    for (const std::wstring& argument : arguments) {
        line += L' ';
        line += quoted_argument(argument);
    }
    return line;
}

std::optional<std::wstring> quoted_command_line(const std::vector<std::string>& args) {
    if (args.empty()) {
        return std::nullopt;
    }
    std::vector<std::wstring> wide;
    for (const std::string& arg : args) {
        std::optional<std::wstring> converted = to_utf16(arg);
        if (!converted) {
            return std::nullopt;
        }
        wide.push_back(std::move(*converted));
    }
    std::wstring line = command_line(wide.front(), {wide.begin() + 1, wide.end()});
    // Even an empty name yields a pair of quotes, so an empty line can only mean that the name was
    // refused.
    if (line.empty()) {
        return std::nullopt;
    }
    return line;
}

}  // namespace platform::windows
