// Internal to the Windows back ends: the one command line of CreateProcessW made from
// an argument vector, quoted so that the C runtime of the program started splits it
// back into the same arguments.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform::windows {

// Absent when an argument is not valid UTF-8. The program name (the first argument)
// is quoted whole: the C runtime reads no backslash in it as an escape.
std::optional<std::wstring> quoted_command_line(const std::vector<std::string>& args);

}  // namespace platform::windows
