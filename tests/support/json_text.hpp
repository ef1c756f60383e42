// Text pieces for hand-written JSON documents.
#pragma once

#include <string>
#include <string_view>

namespace support {

// `value` ready to stand between the double quotes of a JSON string: backslash,
// double quote and control characters escaped, every other byte as it is. The
// caller supplies valid UTF-8.
std::string json_escape(std::string_view value);

}  // namespace support
