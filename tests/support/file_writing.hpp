// Writing a whole file as a test sets up its world. The error is returned, never
// raised: the caller reports it in its own suite's words.
#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace support {

// Writes `content` as the whole file at `path` (mode 0644 when created), creating or
// replacing it; the error of the first step that failed, the final close included,
// since that is where a delayed write error shows.
std::error_code write_file(const std::filesystem::path& path, std::string_view content);

}  // namespace support
