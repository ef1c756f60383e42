// UTF-8 repair and quoting over arbitrary bytes. The repair is judged against a
// decoder written here from the definition (code point ranges, not byte tables),
// and quoting is judged by reading the quoted text back.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "text/debug_repr.hpp"
#include "text/utf8.hpp"

namespace {

// U+FFFD in its three bytes, which is where the factor in the size check of check_repair comes
// from.
constexpr std::string_view replacement = "\xEF\xBF\xBD";

// The code point encoded at the start of `bytes` and its length, when well formed.
struct Decoded {
    char32_t code_point;
    std::size_t length;
};

// The length and payload bits that a lead byte announces, and the smallest code point
// that needs that length; nothing for a byte that cannot lead.
struct Lead {
    std::size_t length;
    char32_t bits;
    char32_t smallest;
};

// Each mask tests the run of leading one bits. Continuation bytes (0x80 to 0xBF) and 0xF8 upwards
// match none. Leads such as 0xC0 or 0xF5 are let through here and refused by the range test in
// decode_one.
std::optional<Lead> lead_of(unsigned char byte) {
    if (byte < 0x80) return Lead{1, byte, 0};
    if ((byte & 0xE0) == 0xC0) return Lead{2, byte & 0x1Fu, 0x80};
    if ((byte & 0xF0) == 0xE0) return Lead{3, byte & 0x0Fu, 0x800};
    if ((byte & 0xF8) == 0xF0) return Lead{4, byte & 0x07u, 0x10000};
    return std::nullopt;
}

// `bytes` must not be empty, since the first byte is read at once; valid() ensures this with its
// loop condition.
std::optional<Decoded> decode_one(std::string_view bytes) {
    const auto lead = lead_of(static_cast<unsigned char>(bytes[0]));
    if (!lead) {
        return std::nullopt;
    }
    const std::size_t length = lead->length;
    char32_t value = lead->bits;
    const char32_t smallest = lead->smallest;
    // A sequence cut off by the end of the input is ill-formed, and testing that first keeps the
    // loop within bounds.
    if (bytes.size() < length) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if ((byte & 0xC0) != 0x80) {
            return std::nullopt;
        }
        value = (value << 6) | (byte & 0x3F);
    }
    const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    // Bit patterns alone admit too much. C0 AF decodes to 0x2F, which is below 0x80 and so
    // overlong; ED A0 80 decodes to the surrogate 0xD800; a lead of F5 exceeds 0x10FFFF.
    if (value < smallest || surrogate || value > 0x10FFFF) {
        return std::nullopt;
    }
    return Decoded{value, length};
}

bool valid(std::string_view bytes) {
    while (!bytes.empty()) {
        const auto decoded = decode_one(bytes);
        if (!decoded) {
            return false;
        }
        // A decoded length is at least 1, so the loop ends. Empty input never enters it and counts
        // as valid.
        bytes.remove_prefix(decoded->length);
    }
    return true;
}

// ASCII bytes never belong to an ill-formed sequence, so repair keeps every one of
// them, in order.
std::string ascii_of(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) < 0x80) {
            out += c;
        }
    }
    return out;
}

// Handles one- and two-byte forms only, which is enough because hex_value yields at most 0xFF.
// 0x85 becomes C2 85.
void append_utf8(std::string& out, char32_t code_point) {
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

std::optional<unsigned> hex_value(std::string_view digits) {
    // The limit of two digits bounds the result to 255: "9F" gives 9 * 16 + 15 = 159. In the loop,
    // 16 marks a character that is not a hex digit.
    if (digits.empty() || digits.size() > 2) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (const char c : digits) {
        const unsigned digit = c >= '0' && c <= '9'   ? unsigned(c - '0')
                               : c >= 'a' && c <= 'f' ? unsigned(c - 'a' + 10)
                               : c >= 'A' && c <= 'F' ? unsigned(c - 'A' + 10)
                                                      : 16u;
        if (digit == 16) {
            return std::nullopt;
        }
        value = value * 16 + digit;
    }
    return value;
}

// The bytes that `quoted` wrote, or nothing when `text` is not a quoted string of
// its escapes.
std::optional<std::string> unquoted(std::string_view text) {
    // The size test comes first because a lone quote is both front and back, and size minus 2
    // would wrap around.
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') {
        return std::nullopt;
    }
    text = text.substr(1, text.size() - 2);
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '"') {
            return std::nullopt;
        }
        if (text[at] != '\\') {
            out += text[at];
            continue;
        }
        // Moves on to the character after the backslash; a backslash at the very end escapes
        // nothing and is refused.
        if (++at == text.size()) {
            return std::nullopt;
        }
        // `continue` here goes to the enclosing for loop, whose increment steps past the escape
        // letter; `break` leads to the longer escapes below.
        switch (text[at]) {
            case '"': out += '"'; continue;
            case '\\': out += '\\'; continue;
            case 'n': out += '\n'; continue;
            case 'r': out += '\r'; continue;
            case 't': out += '\t'; continue;
            case '0': out += '\0'; continue;
            default: break;
        }
        if (text[at] == 'x') {
            const auto byte = hex_value(text.substr(at + 1, 2));
            // hex_value also accepts a single digit, so the width of exactly two is checked
            // separately.
            if (!byte || text.substr(at + 1, 2).size() != 2) {
                return std::nullopt;
            }
            out += static_cast<char>(*byte);
            at += 2;
        } else if (text[at] == 'u' && text.substr(at + 1, 1) == "{") {
            const auto close = text.find('}', at);
            if (close == std::string_view::npos) {
                return std::nullopt;
            }
            const auto code_point = hex_value(text.substr(at + 2, close - at - 2));
            if (!code_point) {
                return std::nullopt;
            }
            append_utf8(out, *code_point);
            // Stops on the closing brace; the loop's increment steps past it.
            at = close;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

bool has_control_character(std::string_view text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        // C1 controls are encoded as C2 80 to C2 9F, so C2 85 is caught and C2 A0 is not. The byte
        // pair is conclusive only in valid UTF-8, which check_quoting establishes first.
        const bool c1 = byte == 0xC2 && at + 1 < text.size() &&
                        static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[at + 1]) <= 0x9F;
        if (byte < 0x20 || byte == 0x7F || c1) {
            return true;
        }
    }
    return false;
}

void check_repair(std::string_view input) {
    const bool input_valid = valid(input);
    FUZZ_CHECK(text::is_valid_utf8(input) == input_valid);

    const std::string repaired = text::lossy_utf8(input);
    FUZZ_CHECK(valid(repaired));
    // Repairing twice must change nothing more, so text already repaired can pass through again.
    FUZZ_CHECK(text::lossy_utf8(repaired) == repaired);
    FUZZ_CHECK(ascii_of(repaired) == ascii_of(input));
    if (input_valid) {
        FUZZ_CHECK(repaired == input);
    } else {
        FUZZ_CHECK(repaired.find(replacement) != std::string::npos);
    }
    // Each replacement stands for at least one input byte.
    FUZZ_CHECK(repaired.size() <= 3 * input.size());
}

void check_quoting(std::string_view input) {
    const std::string quoted = text::quoted(input);
    FUZZ_CHECK(valid(quoted));
    FUZZ_CHECK(!has_control_character(quoted));
    const auto back = unquoted(quoted);
    FUZZ_CHECK(back.has_value());
    // Quoting must lose nothing. As the quoted text is valid UTF-8, ill-formed input bytes have to
    // come back through escapes.
    FUZZ_CHECK(*back == input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::bytes_of(data, size);
    check_repair(input);
    check_quoting(input);
    return 0;
}
