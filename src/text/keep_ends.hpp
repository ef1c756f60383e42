// Long text shortened for a message: its first and last bytes around a marker that
// says how many were left out. Text within the bound passes unchanged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// The words around the count of omitted bytes, e.g. "[... " and " bytes omitted ...]".
struct OmissionMarker {
    std::string_view before;
    std::string_view after;
};

// `text` whole when it has at most `longest` bytes; otherwise its first and its last
// `longest / 2` bytes with `marker` and the count of the bytes between them.
std::string keep_ends(std::string_view text, std::size_t longest, OmissionMarker marker);

}  // namespace text
