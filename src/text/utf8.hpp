// UTF-8 checks and lossy decoding. Invalid input is replaced the way Unicode
// recommends: one U+FFFD for each maximal subpart of an ill-formed sequence.
#pragma once

#include <string>
#include <string_view>

namespace text {

bool is_valid_utf8(std::string_view bytes);

// `bytes` with every ill-formed sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

}  // namespace text
