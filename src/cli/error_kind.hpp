// The kinds of failure a parse can end with. Help and version requests are
// failures too: they end the parse without a command value.
#pragma once

#include <string_view>

namespace cli {

enum class ErrorKind {
    display_help,
    display_version,
    display_help_on_missing_argument_or_subcommand,
    missing_subcommand,
    unrecognized_subcommand,
    missing_required_argument,
    argument_conflict,
    unknown_argument,
    invalid_value,
    invalid_utf8,
    too_many_values,
    wrong_number_of_values,
};

// The kind's name as written above, e.g. "missing_required_argument".
std::string_view name(ErrorKind kind);

}  // namespace cli
