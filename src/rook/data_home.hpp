// The rookery of this invocation's data home, or why there is none.
#pragma once

#include <filesystem>

#include "rook/environment.hpp"
#include "rook/error.hpp"

namespace rook {

Result<std::filesystem::path> rookery_of(const Environment& environment);

}  // namespace rook
