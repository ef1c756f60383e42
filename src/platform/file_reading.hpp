// Reading files that others may tamper with: opened without blocking (a FIFO in a
// file's place never stalls the reader) and, where asked, without following a
// symbolic link in the last component, so a file swapped for a link is not read
// through.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "platform/system_result.hpp"

namespace platform {

enum class LastLink { refuse, follow };

// The whole of the regular file `path`; an error when it cannot be opened or read,
// is no regular file (checked on the opened file: invalid_argument) or holds more
// than `limit` bytes (file_too_large).
SystemResult<std::string> read_regular_file(const std::filesystem::path& path, std::size_t limit,
                                            LastLink last_link);

// Up to the first `count` bytes of `path`, a link in its last component refused;
// less when the file ends first or reading stops with an error. An error when it
// cannot be opened.
SystemResult<std::string> read_file_start(const std::filesystem::path& path, std::size_t count);

}  // namespace platform
