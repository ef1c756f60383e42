// JSON read from files that someone else may have written: nested deeper than
// max_json_depth, the text counts as malformed and nothing past the bound is built,
// so a hostile file cannot make the parsed value grow without bound. The bound is
// kept by the parser's own callback, which tells the depth of each container. Text
// holding a NUL byte is malformed too, wherever the NUL stands.
#pragma once

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

namespace rook {

inline constexpr std::size_t max_json_depth = 64;

// The parsed value, or a discarded one when the text is malformed, too deep or holds a NUL.
nlohmann::json parse_bounded_json(std::string_view text);

}  // namespace rook
