// JSON read from files that someone else may have written: nested deeper than
// max_json_depth, the text counts as malformed before it is parsed, so a hostile
// file cannot make parsing or the parsed value grow without bound. Text holding a
// NUL byte is malformed too, wherever the NUL stands.
#pragma once

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

namespace rook {

inline constexpr std::size_t max_json_depth = 64;

// The parsed value, or a discarded one when the text is malformed, too deep or holds a NUL.
nlohmann::json parse_bounded_json(std::string_view text);

}  // namespace rook
