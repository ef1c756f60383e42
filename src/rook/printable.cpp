/*
 * Copies text byte by byte, swapping each control byte for a visible escape.
 */
#include "rook/printable.hpp"

#include <array>
#include <cstdio>

namespace rook {

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            // Four characters and the terminating null: a newline, byte 0x0a, becomes \x0a.
            std::array<char, 5> escaped{};
            std::snprintf(escaped.data(), escaped.size(), "\\x%02x", byte);
            out += escaped.data();
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace rook
