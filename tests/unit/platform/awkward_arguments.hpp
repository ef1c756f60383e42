// Arguments that a command line mangles unless it is quoted by the C runtime's rules.
#pragma once

#include <string>
#include <vector>

namespace test_arguments {

inline const std::vector<std::string> awkward = {
    "plain", "two words", "", "\"", "say \"hi\"", "trailing\\", "trailing space\\",
    "\\\\server\\share\\", "back\\\"quote", "a\\\\\"b", "tab\there", "line\nfeed",
    "caf\xc3\xa9 \xf0\x9f\x90\xa6", "%PATH%", "^&|<>", "\"quoted whole\"", "  ", "\\",
    "C:\\Program Files\\x", "a\\\\b c",
};

}  // namespace test_arguments
