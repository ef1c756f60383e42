// Whole-file reads and writes. Writes go through a temporary sibling and a rename, so
// a reader sees the old content or the new, never a torn file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "rook/error.hpp"

namespace rook {

// Absent when the file cannot be opened or read.
std::optional<std::string> read_file(const std::filesystem::path& path);

std::optional<Error> write_file_atomically(const std::filesystem::path& path,
                                           std::string_view content);

}  // namespace rook
