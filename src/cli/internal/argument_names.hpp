// How an argument is named on the command line and in messages: a named
// argument by its long form ("--session-id"), a value by its id in upper case
// ("SESSION_ID").
#pragma once

#include <string>
#include <string_view>

#include "cli/internal/descriptors.hpp"

namespace cli {

// "--" and the id with underscores turned into hyphens.
std::string long_form(std::string_view id);

// The id in upper case.
std::string value_name(std::string_view id);

// The long form of a named argument, the value name of a positional one.
std::string display_name(const grammar::ArgumentDecl& decl);

}  // namespace cli
