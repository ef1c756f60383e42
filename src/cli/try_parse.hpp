// Parsing a `rook` argument vector into a `Cli` value. The grammar is the
// static table of grammar_nodes.hpp, so a parse builds nothing to describe
// it; failures, help and version requests come back as a `ParseError` value.
// Nothing is printed and the process never ends here.
#pragma once

#include <span>
#include <string>
#include <variant>

#include "cli/commands.hpp"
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

// `argv[0]` names the program and is not parsed.
std::variant<Cli, ParseError> try_parse(std::span<const std::string> argv);

}  // namespace cli
