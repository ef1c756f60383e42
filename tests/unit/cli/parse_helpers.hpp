// Shared helpers for the grammar tests: try-parse a command line written
// without the program name.
#pragma once

#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

#include "cli/try_parse.hpp"

namespace cli_test {

inline std::variant<cli::Cli, cli::ParseError> parse(std::initializer_list<std::string> words) {
    std::vector<std::string> argv{"rook"};
    argv.insert(argv.end(), words);
    return cli::try_parse(argv);
}

// The debug rendering of a successful parse, or the error kind and message.
inline std::string outcome(const std::variant<cli::Cli, cli::ParseError>& result) {
    if (const auto* parsed = std::get_if<cli::Cli>(&result)) {
        return cli::debug(*parsed);
    }
    const auto& error = std::get<cli::ParseError>(result);
    return std::string(cli::name(error.kind)) + ": " + error.message;
}

}  // namespace cli_test
