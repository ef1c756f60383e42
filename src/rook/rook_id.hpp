// Agent ids name directories under the rookery, so an id must stay a single plain
// path component: letters, digits, '-', '_' and '.', not starting with '.', at most
// 64 bytes. Anything else ("..", "a/b", "", control characters) is refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "rook/error.hpp"

namespace rook {

inline constexpr std::size_t max_id_length = 64;

// Absent when `id` is acceptable; otherwise why it is not.
std::optional<Error> id_problem(std::string_view id);

}  // namespace rook
