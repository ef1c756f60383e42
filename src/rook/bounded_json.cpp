#include "rook/bounded_json.hpp"

namespace rook {
namespace {

// Brackets inside strings do not nest; escapes inside strings are skipped whole.
bool nests_deeper_than(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (in_string) {
            if (c == '\\') {
                ++at;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) {
                return true;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

}  // namespace

nlohmann::json parse_bounded_json(std::string_view text) {
    // The parser takes a NUL byte for the end of the text, so whatever follows one
    // would be ignored: such text is malformed rather than read up to the NUL.
    if (text.find('\0') != std::string_view::npos || nests_deeper_than(text, max_json_depth)) {
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
    return nlohmann::json::parse(text, nullptr, false);
}

}  // namespace rook
