#include "text/utf8.hpp"

#include <cstddef>

namespace text {
namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

struct ByteRange {
    unsigned char low;
    unsigned char high;
    bool contains(unsigned char byte) const { return byte >= low && byte <= high; }
};

// Length of the well-formed sequence starting at `at`, or 0 when it is ill-formed;
// `consumed` is then the length of its maximal subpart (at least 1).
std::size_t sequence_length(std::string_view bytes, std::size_t at, std::size_t& consumed) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    consumed = 1;
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    // Narrowed for four leads: E0 and F0 to refuse overlong forms, ED to refuse surrogates, F4 to
    // refuse values above U+10FFFF.
    ByteRange second{0x80, 0xBF};
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) second = {0xA0, 0xBF};
        if (lead == 0xED) second = {0x80, 0x9F};
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) second = {0x90, 0xBF};
        if (lead == 0xF4) second = {0x80, 0x8F};
    } else {
        // Continuation bytes, C0, C1 and F5 to FF cannot start a character.
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const ByteRange expected = i == 1 ? second : ByteRange{0x80, 0xBF};
        if (at + i >= bytes.size() || !expected.contains(static_cast<unsigned char>(bytes[at + i]))) {
            return 0;
        }
        // E2 82 41 leaves consumed at 2, so lossy_utf8 writes one U+FFFD for E2 82 and then keeps
        // the 41.
        consumed = i + 1;
    }
    return length;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t consumed = 0;
        if (sequence_length(bytes, at, consumed) == 0) {
            return false;
        }
        at += consumed;
    }
    return true;
}

std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t consumed = 0;
        if (sequence_length(bytes, at, consumed) == 0) {
            out += replacement_character;
        } else {
            out.append(bytes.substr(at, consumed));
        }
        at += consumed;
    }
    return out;
}

std::filesystem::path path_from_utf8(std::string_view text) {
    return std::u8string(text.begin(), text.end());
}

}  // namespace text
