/*
 * Maps a failure kind to the text of its enumerator through a single switch. The returned views
 * point at string literals, so they stay valid for the whole run and callers may keep them.
 */
#include "cli/error_kind.hpp"

namespace cli {

// There is no default case, which lets a compiler warn when a new enumerator has no text here.
std::string_view name(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::display_help:
            return "display_help";
        case ErrorKind::display_version:
            return "display_version";
        case ErrorKind::display_help_on_missing_argument_or_subcommand:
            return "display_help_on_missing_argument_or_subcommand";
        case ErrorKind::missing_subcommand:
            return "missing_subcommand";
        case ErrorKind::unrecognized_subcommand:
            return "unrecognized_subcommand";
        case ErrorKind::missing_required_argument:
            return "missing_required_argument";
        case ErrorKind::argument_conflict:
            return "argument_conflict";
        case ErrorKind::unknown_argument:
            return "unknown_argument";
        case ErrorKind::invalid_value:
            return "invalid_value";
        case ErrorKind::invalid_utf8:
            return "invalid_utf8";
        case ErrorKind::too_many_values:
            return "too_many_values";
        case ErrorKind::wrong_number_of_values:
            return "wrong_number_of_values";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "unknown";
}

}  // namespace cli
