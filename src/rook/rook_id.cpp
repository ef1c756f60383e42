/*
 * Tests an agent id in a fixed order and returns the first problem as an Error that quotes the id.
 */
#include "rook/rook_id.hpp"

#include <algorithm>

#include "text/debug_repr.hpp"

namespace rook {
namespace {

bool allowed_in_id(char c) {
    // Explicit ranges keep the locale out of it; bytes of 0x80 and above are refused.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
}

Error refused(std::string_view id, std::string_view why) {
    return Error{"invalid agent id " + text::quoted(id) + ": " + std::string(why)};
}

}  // namespace

std::optional<Error> id_problem(std::string_view id) {
    // Must come first, since front() is undefined on an empty view.
    if (id.empty()) {
        return refused(id, "it is empty");
    }
    // An id of 64 bytes passes, one of 65 is refused.
    if (id.size() > max_id_length) {
        return refused(id, "it is longer than " + std::to_string(max_id_length) + " bytes");
    }
    // A leading dot would allow "." and ".." and hide the perch from listings.
    if (id.front() == '.') {
        return refused(id, "it must not start with '.'");
    }
    if (!std::all_of(id.begin(), id.end(), allowed_in_id)) {
        return refused(id, "only letters, digits, '-', '_' and '.' are allowed");
    }
    return std::nullopt;
}

}  // namespace rook
