/*
 * Runs matching, then conversion, and returns at the first stage that fails.
 */
#include "cli/try_parse.hpp"

#include "cli/internal/convert.hpp"
#include "cli/internal/error_report.hpp"
#include "cli/internal/match.hpp"

namespace cli {

std::variant<Cli, ParseError> try_parse(std::span<const std::string> argv) {
    // `subspan(1)` on an empty span is undefined, so an empty vector is passed on as it is.
    auto matched = match(argv.empty() ? argv : argv.subspan(1));
    if (const auto* stop = std::get_if<MatchStop>(&matched)) {
        return report(*stop);
    }
    auto converted = convert_top_level(std::get<ParseTree>(std::move(matched)));
    if (auto* error = std::get_if<ConversionError>(&converted)) {
        // Conversion errors are reported against the top level alone.
        const Node* const top[] = {&root_node};
        return usage_error(error->kind, error->message, top);
    }
    return std::get<Cli>(std::move(converted));
}

}  // namespace cli
