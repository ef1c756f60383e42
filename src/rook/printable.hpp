// Text from outside (paths, ids, session names) made safe to print on one line:
// control characters are written as \xNN, so a newline in a path cannot start a
// line of its own on the terminal or in a log. Anything else passes unchanged.
#pragma once

#include <string>
#include <string_view>

namespace rook {

std::string printable(std::string_view text);

}  // namespace rook
