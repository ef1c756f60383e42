// How a parse ends without a command value: an error, or a help or version
// request, with the text a program prints for it.
#pragma once

#include <string>

#include "cli/error_kind.hpp"

namespace cli {

struct ParseError {
    ErrorKind kind;
    // The bare message, without usage or help.
    std::string message;
    // What a program prints: the help page for help requests, the version line
    // for version requests, otherwise the error followed by the usage line.
    std::string rendered;

    // 0 for help and version requests, 2 for everything else.
    int exit_code() const;
    // Help and version requests go to standard output, errors to standard error.
    bool to_stdout() const;
};

}  // namespace cli
