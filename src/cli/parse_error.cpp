/*
 * Derives the output stream and exit status from the error kind alone.
 */
#include "cli/parse_error.hpp"

namespace cli {

bool ParseError::to_stdout() const {
    return kind == ErrorKind::display_help || kind == ErrorKind::display_version;
}

int ParseError::exit_code() const {
    return to_stdout() ? 0 : 2;
}

}  // namespace cli
