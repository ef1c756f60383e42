#include "text/debug_repr.hpp"

#include <cstdio>

#include "text/utf8.hpp"

namespace text {
namespace {

std::string hex_escape(const char* format, unsigned value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::string escape_character(unsigned char c) {
    switch (c) {
        case '"': return "\\\"";
        case '\\': return "\\\\";
        case '\n': return "\\n";
        case '\r': return "\\r";
        case '\t': return "\\t";
        case '\0': return "\\0";
        default: break;
    }
    if (c < 0x20 || c == 0x7F) {
        return hex_escape("\\u{%x}", c);
    }
    return std::string(1, static_cast<char>(c));
}

}  // namespace

std::string quoted(std::string_view value) {
    std::string out = "\"";
    for (std::size_t at = 0; at < value.size();) {
        const auto byte = static_cast<unsigned char>(value[at]);
        if (byte < 0x80) {
            out += escape_character(byte);
            ++at;
            continue;
        }
        // Copy a whole well-formed multi-byte character; escape a stray byte.
        std::size_t length = 1;
        while (length <= 4 && at + length <= value.size() &&
               !is_valid_utf8(value.substr(at, length))) {
            ++length;
        }
        if (length <= 4 && at + length <= value.size()) {
            out.append(value.substr(at, length));
            at += length;
        } else {
            out += hex_escape("\\x%02X", byte);
            ++at;
        }
    }
    return out + "\"";
}

}  // namespace text
