/*
 * Renders bytes as a double-quoted literal, one character at a time. ASCII goes through
 * escape_character, while a byte from 0x80 up starts a search for a valid UTF-8 character, which
 * is copied whole or, for a C1 control, escaped. A byte that starts none is escaped alone and the
 * scan resumes right after it.
 */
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

// U+0080 to U+009F, written in UTF-8 as C2 80 to C2 9F.
bool is_c1_control(std::string_view character) {
    // Reads two bytes unchecked, so the caller must test the length first.
    const auto second = static_cast<unsigned char>(character[1]);
    return static_cast<unsigned char>(character[0]) == 0xC2 && second >= 0x80 && second <= 0x9F;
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
        // A lone byte from 0x80 up is never valid, so E2 82 AC matches at length 3, while E2 82 at
        // the end runs out of input.
        while (length <= 4 && at + length <= value.size() &&
               !is_valid_utf8(value.substr(at, length))) {
            ++length;
        }
        const bool well_formed = length <= 4 && at + length <= value.size();
        if (well_formed && length == 2 && is_c1_control(value.substr(at, 2))) {
            // After C2 the second byte equals the code point: C2 85 is U+0085.
            out += hex_escape("\\u{%x}", static_cast<unsigned char>(value[at + 1]));
            at += length;
        } else if (well_formed) {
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
