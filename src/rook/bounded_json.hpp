// JSON read from files that someone else may have written: nested deeper than
// max_json_depth, the text counts as malformed before it is parsed, so a hostile
// file cannot make parsing or the parsed value grow without bound.
#pragma once

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

namespace rook {

inline constexpr std::size_t max_json_depth = 64;

// The parsed value, or a discarded one when the text is malformed or too deep.
nlohmann::json parse_bounded_json(std::string_view text);

}  // namespace rook
