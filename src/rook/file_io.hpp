// Whole-file reads and writes under a data home that other users may try to
// meddle with, and the shape of a file-system error.
// Reads take regular files only (checked on the opened descriptor), open without
// blocking (a FIFO never stalls them) and stop at a size cap; by default a link in
// the last component is refused, so a file swapped for a link is not read through.
// Writes create a private (0600) temporary under a random name beside the target,
// relative to the directory opened without following a link, and rename it into
// place: a reader sees the old content or the new, and a link planted at the
// target's name is replaced, never written through.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "rook/result.hpp"

namespace rook {

inline constexpr std::size_t max_record_size = 64 * 1024;
inline constexpr std::size_t max_manifest_size = 1024 * 1024;
inline constexpr std::size_t max_message_size = 16 * 1024 * 1024;

enum class LastLink { refuse, follow };

// Absent when the file cannot be opened or read, is not a regular file, or holds
// more than `max_size` bytes.
std::optional<std::string> read_file(const std::filesystem::path& path, std::size_t max_size,
                                     LastLink last_link = LastLink::refuse);

Status write_file_atomically(const std::filesystem::path& path, std::string_view content);

// Creates `dir` and its missing parents as directories only their owner may enter
// (0700, whatever the umask); directories already there are left as they are.
Status create_private_directories(const std::filesystem::path& dir);

// "<what> <path>: <reason>", e.g. "cannot create /x/inbox: Permission denied",
// keeping `error`.
Error file_error(std::string_view what, const std::filesystem::path& path,
                 const std::error_code& error);

}  // namespace rook
