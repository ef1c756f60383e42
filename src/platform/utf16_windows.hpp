// Internal to the Windows back ends: the conversions between this program's text,
// UTF-8 everywhere, and the UTF-16 of the system's wide calls. Invalid input is
// refused rather than replaced, so that a name is never turned into another one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::windows {

// Absent when `text` is not valid UTF-8.
std::optional<std::wstring> to_utf16(std::string_view text);

// Absent when `text` is not valid UTF-16 (a lone surrogate).
std::optional<std::string> to_utf8(std::wstring_view text);

}  // namespace platform::windows
