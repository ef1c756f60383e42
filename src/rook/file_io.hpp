// Whole-file reads and writes, and the shape of a file-system error. Writes go
// through a temporary sibling and a rename, so a reader sees the old content or the
// new, never a torn file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "rook/result.hpp"

namespace rook {

// Absent when the file cannot be opened or read.
std::optional<std::string> read_file(const std::filesystem::path& path);

Status write_file_atomically(const std::filesystem::path& path, std::string_view content);

// "<what> <path>: <reason>", e.g. "cannot create /x/inbox: Permission denied".
Error file_error(std::string_view what, const std::filesystem::path& path,
                 const std::error_code& error);

}  // namespace rook
