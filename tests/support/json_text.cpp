/*
 * Escapes a text byte by byte: json_escape handles quote and backslash itself and leaves each byte
 * below 0x20 to control_escape.
 */
#include "support/json_text.hpp"

#include <array>

namespace support {
namespace {

std::string control_escape(unsigned char c) {
    switch (c) {
        case '\b':
            return "\\b";
        case '\f':
            return "\\f";
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        case '\t':
            return "\\t";
        default:
            break;
    }
    constexpr std::array<char, 16> digits{'0', '1', '2', '3', '4', '5', '6', '7',
                                          '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    // High nibble first, so 0x1f ends in "1f". The fixed "00" is right because json_escape passes
    // only bytes below 0x20.
    return std::string("\\u00") + digits[c >> 4] + digits[c & 0xF];
}

}  // namespace

std::string json_escape(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (const char ch : value) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and count as a control
        // character.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            out += control_escape(c);
        } else {
            out += ch;
        }
    }
    return out;
}

}  // namespace support
