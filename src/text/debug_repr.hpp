// The debug rendering shared by command values and assertion messages: integers
// in decimal, flags as true/false, text and paths in double quotes with escapes,
// optionals as None or Some(value), lists in square brackets.
#pragma once

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace text {

// `value` in double quotes; backslashes and double quotes are escaped, control
// characters (C0, DEL and C1) written as \n, \r, \t, \0 or \u{..}, bytes that
// are not UTF-8 as \x...
std::string quoted(std::string_view value);

inline std::string debug(bool value) { return value ? "true" : "false"; }

template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
std::string debug(T value) {
    return std::to_string(value);
}

inline std::string debug(std::string_view value) { return text::quoted(value); }
inline std::string debug(const std::string& value) { return text::quoted(value); }
inline std::string debug(const char* value) { return text::quoted(value); }
// string() is native() on POSIX and its UTF-8 form on Windows, where native() is UTF-16.
inline std::string debug(const std::filesystem::path& value) { return text::quoted(value.string()); }

template <typename T>
std::string debug(const std::optional<T>& value) {
    return value ? "Some(" + debug(*value) + ")" : "None";
}

template <typename T>
std::string debug(const std::vector<T>& values) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        out += (i == 0 ? "" : ", ") + debug(values[i]);
    }
    return out + "]";
}

}  // namespace text
