/*
 * Renders a `MatchStop` according to its kind. `report` sends help kinds to a page, version to a
 * single line and the rest to `usage_error`, which can also be called directly for errors found
 * outside the matcher.
 */
#include "cli/internal/error_report.hpp"

#include "cli/internal/grammar.hpp"
#include "text/utf8.hpp"

namespace cli {

namespace {

ParseError help_page(ErrorKind kind, NodePath path) {
    std::string page = help_page_text(path);
    // The page serves both as the message and as the rendered text.
    return {kind, page, page};
}

ParseError version_line() {
    std::string line =
        std::string(grammar::program_name) + " " + std::string(grammar::program_version);
    return {ErrorKind::display_version, line, line + "\n"};
}

}  // namespace

ParseError usage_error(ErrorKind kind, const std::string& message, NodePath path) {
    // Repaired before rendering, so the message and the rendered text carry the same valid words.
    std::string valid = text::lossy_utf8(message);
    std::string rendered =
        "error: " + valid + "\n\n" + usage_line(path) + "\nFor more information, try '--help'.\n";
    return {kind, std::move(valid), std::move(rendered)};
}

ParseError report(const MatchStop& stop) {
    switch (stop.kind) {
        case ErrorKind::display_help:
        case ErrorKind::display_help_on_missing_argument_or_subcommand:
            return help_page(stop.kind, stop.path);
        case ErrorKind::display_version:
            return version_line();
        // New error kinds land here without a change; a new kind of help request would need its
        // own case.
        default:
            return usage_error(stop.kind, stop.message, stop.path);
    }
}

}  // namespace cli
