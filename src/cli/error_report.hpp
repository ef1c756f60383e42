// Turning what went wrong in a parse into a `ParseError`: help pages for
// help requests, the version line, and errors shown with the usage line of
// the command level they belong to.
#pragma once

#include <string>

#include <CLI/App.hpp>

#include "cli/try_parse.hpp"

namespace cli {

// A command level of a definition with the words that lead to it ("rook live").
struct Place {
    const CLI::App* app;
    std::string path;
};

// The most deeply nested subcommand chosen so far, or the root.
Place deepest_choice(const CLI::App& root);

std::string unexpected_word(const std::string& word);

ParseError help_page(ErrorKind kind, const Place& place);

ParseError usage_error(ErrorKind kind, const std::string& message, const Place& place);

// A failure raised by CLI11 while matching, help and version requests included.
ParseError from_parser(const CLI::Error& error, const CLI::App& root);

}  // namespace cli
