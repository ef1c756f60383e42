/*
 * Shortens text by cutting out its middle, counted in bytes.
 */
#include "text/keep_ends.hpp"

namespace text {

std::string keep_ends(std::string_view text, std::size_t longest, OmissionMarker marker) {
    if (text.size() <= longest) {
        return std::string(text);
    }
    const std::size_t half = longest / 2;
    // With 10 bytes and longest 5, half is 2 and omitted is 6.
    const std::size_t omitted = text.size() - 2 * half;
    std::string out(text.substr(0, half));
    out += marker.before;
    out += std::to_string(omitted);
    out += marker.after;
    out += text.substr(text.size() - half);
    return out;
}

}  // namespace text
