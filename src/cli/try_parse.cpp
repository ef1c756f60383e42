#include "cli/try_parse.hpp"

#include <optional>
#include <vector>

#include "cli/convert.hpp"
#include "cli/definition.hpp"
#include "cli/error_report.hpp"
#include "cli/tree_reader.hpp"
#include "cli/value_checks.hpp"
#include "text/utf8.hpp"

namespace cli {

namespace {

Place root_place(const CLI::App& root) {
    return {&root, root.get_name()};
}

ParseError help_for(Place target, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        const auto found =
            target.app->get_subcommands([&](const CLI::App* sub) { return sub->check_name(name); });
        if (found.empty()) {
            return usage_error(ErrorKind::unrecognized_subcommand,
                               "unrecognized subcommand '" + name + "'", target);
        }
        target = {found.front(), target.path + " " + found.front()->get_name()};
    }
    return help_page(ErrorKind::display_help, target);
}

// `help [SUBCOMMAND]...` asks for the help page of the level it stands on, or
// of the subcommand its words name.
std::optional<ParseError> help_subcommand_request(const CLI::App& root) {
    Place owner = root_place(root);
    for (auto chosen = root.get_subcommands(); !chosen.empty();
         chosen = chosen.front()->get_subcommands()) {
        const CLI::App* app = chosen.front();
        if (app->get_name() == help_subcommand_name) {
            return help_for(owner, app->get_option("SUBCOMMAND")->results());
        }
        owner = {app, owner.path + " " + app->get_name()};
    }
    return std::nullopt;
}

// The words of a trailing list are left unparsed by CLI11, so they are
// checked here. A leading "--" is the end-of-options marker, kept by CLI11
// because it came before the positionals; otherwise the first word must not
// look like an option. Every word must be text.
std::optional<ParseError> trailing_words_problem(const Place& place) {
    if (!place.app->get_prefix_command()) {
        return std::nullopt;
    }
    const auto unparsed = place.app->remaining();
    if (!unparsed.empty() && unparsed.front() != "--" && unparsed.front().size() > 1 &&
        unparsed.front().front() == '-') {
        return usage_error(ErrorKind::unknown_argument, unexpected_word(unparsed.front()), place);
    }
    for (const std::string& word : trailing_words(*place.app)) {
        if (!text::is_valid_utf8(word)) {
            return usage_error(ErrorKind::invalid_utf8, std::string(invalid_utf8_message), place);
        }
    }
    return std::nullopt;
}

}  // namespace

std::variant<Cli, ParseError> try_parse(std::span<const std::string> argv) {
    const auto definition = make_definition();
    if (argv.size() <= 1) {
        return help_page(ErrorKind::display_help_on_missing_argument_or_subcommand,
                         root_place(*definition));
    }
    try {
        definition->parse(std::vector<std::string>(argv.rbegin(), argv.rend() - 1));
    } catch (const CLI::ParseError& error) {
        return from_parser(error, *definition);
    }
    if (auto request = help_subcommand_request(*definition)) {
        return std::move(*request);
    }
    if (auto problem = trailing_words_problem(deepest_choice(*definition))) {
        return std::move(*problem);
    }
    auto converted = convert_top_level(read_parse_tree(*definition));
    if (auto* error = std::get_if<ConversionError>(&converted)) {
        const auto fresh = make_definition();
        return usage_error(error->kind, error->message, root_place(*fresh));
    }
    return std::get<Cli>(std::move(converted));
}

}  // namespace cli
