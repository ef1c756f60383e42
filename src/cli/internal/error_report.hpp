// Turning how a parse stopped into a `ParseError`: the help page for a help
// request, the version line, and an error shown with the usage line of the
// command level it belongs to. Messages are made valid UTF-8 here.
#pragma once

#include <string>

#include "cli/internal/help_page.hpp"
#include "cli/internal/match.hpp"
#include "cli/parse_error.hpp"

namespace cli {

ParseError usage_error(ErrorKind kind, const std::string& message, NodePath path);

ParseError report(const MatchStop& stop);

}  // namespace cli
