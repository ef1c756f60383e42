// UTF-8 checks and lossy decoding. Invalid input is replaced the way Unicode
// recommends: one U+FFFD for each maximal subpart of an ill-formed sequence.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace text {

bool is_valid_utf8(std::string_view bytes);

// `bytes` with every ill-formed sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// The path that UTF-8 `text` names, on every system: a plain string would be read in
// the ANSI code page on Windows. On POSIX systems the bytes are kept as they are.
std::filesystem::path path_from_utf8(std::string_view text);

}  // namespace text
