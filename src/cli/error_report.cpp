/*
 * Classifies a CLI11 exception and renders it for the command level where the parse ended.
 * `from_parser` first walks the chosen subcommands to get a `Place`, then tests for help, for
 * version and for a missing subcommand, and leaves the rest to `kind_of`. The chosen subcommands
 * and leftover words are read from the definition itself, so `root` must be the one that threw and
 * must still hold the state of that parse.
 */
#include "cli/error_report.hpp"

#include "cli/definition.hpp"
#include "cli/grammar.hpp"
#include "cli/help_formatter.hpp"

namespace cli {

namespace {

bool awaits_subcommand(const CLI::App& app) {
    // Without arguments, `get_subcommands` returns the subcommands chosen in this parse, not the
    // declared ones.
    return app.get_require_subcommand_min() > 0 && app.get_subcommands().empty();
}

// The filter overload looks at declared subcommands. CLI11 keeps option groups as subcommands
// without a name, so those are left out.
bool has_named_subcommands(const CLI::App& app) {
    return !app.get_subcommands([](const CLI::App* sub) { return !sub->get_name().empty(); })
                .empty();
}

// A lone "-" counts as a plain word, hence the size test.
bool looks_like_option(const std::string& word) {
    return word.size() > 1 && word.front() == '-';
}

// Only the first leftover word decides. At a level with subcommands, `foo` is an unrecognized
// subcommand but `--foo` is an unknown argument; at a level without them both are unknown
// arguments.
ErrorKind kind_of_extras(const Place& place) {
    const auto extras = place.app->remaining();
    if (!extras.empty() && has_named_subcommands(*place.app) &&
        !looks_like_option(extras.front())) {
        return ErrorKind::unrecognized_subcommand;
    }
    return ErrorKind::unknown_argument;
}

// CLI11 uses one exception type for these cases, so the message text has to tell them apart. The
// match depends on CLI11's wording and must be checked when the library is upgraded.
ErrorKind kind_of_mismatch(const std::string& message) {
    const bool too_many = message.find("At Most") != std::string::npos ||
                          message.find("disallowed flag override") != std::string::npos;
    return too_many ? ErrorKind::too_many_values : ErrorKind::wrong_number_of_values;
}

// The exception arrives as a base reference, so its dynamic type picks the kind. Types not listed,
// such as failed conversions and validations, end as `invalid_value`.
ErrorKind kind_of(const CLI::Error& error, const Place& place) {
    if (dynamic_cast<const InvalidUtf8Error*>(&error) != nullptr) {
        return ErrorKind::invalid_utf8;
    }
    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
        return ErrorKind::missing_required_argument;
    }
    if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) {
        return ErrorKind::argument_conflict;
    }
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        return kind_of_extras(place);
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
        return kind_of_mismatch(error.what());
    }
    return ErrorKind::invalid_value;
}

ParseError version_line() {
    std::string line =
        std::string(grammar::program_name) + " " + std::string(grammar::program_version);
    return {ErrorKind::display_version, line, line + "\n"};
}

}  // namespace

Place deepest_choice(const CLI::App& root) {
    Place place{&root, root.get_name()};
    // Follows the first chosen subcommand at each level, so `rook live start` gives the path "rook
    // live start" and the app of `start`.
    for (auto chosen = root.get_subcommands(); !chosen.empty();
         chosen = chosen.front()->get_subcommands()) {
        place.app = chosen.front();
        place.path += " " + place.app->get_name();
    }
    return place;
}

std::string unexpected_word(const std::string& word) {
    return "The following argument was not expected: " + word;
}

ParseError help_page(ErrorKind kind, const Place& place) {
    std::string page =
        place.app->get_formatter()->make_help(place.app, place.path, CLI::AppFormatMode::Normal);
    return {kind, page, page};
}

ParseError usage_error(ErrorKind kind, const std::string& message, const Place& place) {
    const std::string usage = HelpFormatter{}.make_usage(place.app, place.path);
    return {kind, message,
            "error: " + message + "\n\n" + usage + "\nFor more information, try '--help'.\n"};
}

// Help and version come first because CLI11 reports them as exceptions too, and they must not be
// shown as errors.
ParseError from_parser(const CLI::Error& error, const CLI::App& root) {
    const Place place = deepest_choice(root);
    if (dynamic_cast<const CLI::CallForHelp*>(&error) != nullptr ||
        dynamic_cast<const CLI::CallForAllHelp*>(&error) != nullptr) {
        return help_page(ErrorKind::display_help, place);
    }
    if (dynamic_cast<const CLI::CallForVersion*>(&error) != nullptr) {
        return version_line();
    }
    // CLI11 checks for a missing subcommand before it looks at unexpected
    // words, so `live foo` would otherwise read as a bare `live`.
    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr &&
        awaits_subcommand(*place.app)) {
        const auto extras = place.app->remaining();
        // A bare `live` gets its help page, while `live foo` goes on to an error that names `foo`.
        if (extras.empty()) {
            return help_page(ErrorKind::display_help_on_missing_argument_or_subcommand, place);
        }
        return usage_error(kind_of_extras(place), unexpected_word(extras.front()), place);
    }
    return usage_error(kind_of(error, place), error.what(), place);
}

}  // namespace cli
