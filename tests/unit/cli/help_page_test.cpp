/*
 * Parses command lines that ask for help and examines the page, which arrives as the rendered text
 * of a ParseError. help_page fetches the page, and subcommand_listing cuts its subcommand section
 * into name and about pairs. Tests of the listing use those pairs, while tests of banners, usage
 * and options search the raw page. Expected texts are spelled out here, so a reworded about text
 * has to be changed in this list as well.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "parse_helpers.hpp"

namespace {

using cli_test::parse;
using Listing = std::vector<std::pair<std::string, std::string>>;

// If the line parses as a command, the expectation fails with the outcome shown and an empty page
// is returned, so the caller's checks still run and fail in turn.
std::string help_page(std::initializer_list<std::string> words) {
    const auto result = parse(words);
    EXPECT_TRUE(std::holds_alternative<cli::ParseError>(result)) << cli_test::outcome(result);
    return std::holds_alternative<cli::ParseError>(result)
               ? std::get<cli::ParseError>(result).rendered
               : "";
}

// The (name, about text) lines of the subcommand section of a help page.
Listing subcommand_listing(const std::string& page) {
    Listing listing;
    std::istringstream lines(page);
    std::string line;
    // The condition does the work: it reads up to and including the heading, so the next read gets
    // the first entry. Without a heading the stream runs out and the listing stays empty.
    while (std::getline(lines, line) && line != "Subcommands:") {
    }
    // A blank line or the end of the page closes the section. Each entry must fit on one line,
    // since a wrapped about text would be taken for another entry.
    while (std::getline(lines, line) && !line.empty()) {
        const auto name_start = line.find_first_not_of(' ');
        // For "  poll    Poll for" the name spans 2 to 6 and the about text starts at 10. A name
        // with nothing after it gives npos here; substr then takes the rest of the line, and the
        // about text becomes "".
        const auto name_end = line.find(' ', name_start);
        const auto about_start = line.find_first_not_of(' ', name_end);
        listing.emplace_back(line.substr(name_start, name_end - name_start),
                             about_start == std::string::npos ? "" : line.substr(about_start));
    }
    return listing;
}

// The order counts, because the whole listing is compared at once. Hidden subcommands must stay
// out of it, and the parser's own `help` entry comes last.
const Listing visible_top_level = {
    {"setup", "Register a perch (listener inbox)"},
    {"poll", "Poll for incoming messages"},
    {"send", "Send a message to a target perch (fire-and-forget)"},
    {"ring", "Send a message and wait for reply (alias: ask)"},
    {"list",
     "List active perches. Default emits one terse line per agent (TAG:id). Pass --verbose for the "
     "full info.json dump and pending counts. Use --all to include offline, --offline for "
     "offline-only, --here to filter by current repo (matched via info.json.project_history "
     "overlap)"},
    {"whoami", "Identify which active perch belongs to this session"},
    {"stop", "Stop a perch or all perches"},
    {"cleanup-session", "Clean up a session"},
    {"gsd-setup", "Set up GSD workflow"},
    {"reboot", "Reboot an agent"},
    {"session-resume", "Resume a session"},
    {"plugin-session-start",
     "Plugin SessionStart hook handler (env var injection + session-resume)"},
    {"live", "Live agent subcommands"},
    {"new-alarm",
     "Schedule a one-shot timed reminder (formerly the live-scoped timed-pulse subcommand; "
     "relocated under $ROOK because the Self listener owns firing. See Phase 18.7)"},
    {"list-working", "List active working perches"},
    {"doctor", "Run diagnostic checks on rook/bix health"},
    {"help", "Print this message or the help of the given subcommand(s)"},
};

TEST(HelpPage, TopLevelListsExactlyTheVisibleSubcommandsAfterTheBanner) {
    // The last, empty list is the program called with no words, which must show the same page as
    // an explicit request.
    for (const auto& words : {std::initializer_list<std::string>{"--help"}, {"-h"}, {"help"}, {}}) {
        const std::string page = help_page(words);
        // rfind with position 0 can match only at the start, so this checks that the page begins
        // with the banner.
        EXPECT_EQ(page.rfind("Carrier rook messaging for Claude Code\n", 0), 0U) << page;
        EXPECT_EQ(subcommand_listing(page), visible_top_level) << page;
    }
}

TEST(HelpPage, HiddenSubcommandsAndAliasesNeverShow) {
    const std::string page = help_page({"--help"});
    // These names are searched for in the whole page, so they must not turn up inside an about
    // text either.
    for (const char* hidden :
         {"signoff", "stash", "version-remind", "hook-subagent-start", "hook-subagent-stop",
          "_psyche-wrapper", "_spine-wrapper", "_touch-wrapper", "hook-check", "hook-idle",
          "hook-prompt", "_echo-commune", "deliver"}) {
        EXPECT_EQ(page.find(hidden), std::string::npos) << hidden;
    }
    // "reply" and "ask" occur inside about texts, so only the listing is checked for them.
    for (const auto& [name, about] : subcommand_listing(page)) {
        EXPECT_NE(name, "reply");
        EXPECT_NE(name, "ask");
    }
}

TEST(HelpPage, LiveListsItsSubcommandsInDeclarationOrder) {
    // Only names are compared here. `stop`, `list` and `signoff` also exist at the top level, but
    // these are the entries of the `live` level.
    const std::vector<std::string> expected = {"start",
                                               "stop",
                                               "list",
                                               "commune",
                                               "pulse-wait",
                                               "list-psyches",
                                               "psyche-download",
                                               "clear-psyche",
                                               "suppress-drift",
                                               "revive",
                                               "boot-spine",
                                               "signoff",
                                               "amend-signoff",
                                               "fork",
                                               "pick-spec",
                                               "help"};
    // Four ways to the same page: nothing chosen under `live`, its flag, its own `help`, and the
    // top-level `help` with a name.
    for (const auto& words : {std::initializer_list<std::string>{"live"},
                              {"live", "--help"},
                              {"live", "help"},
                              {"help", "live"}}) {
        const std::string page = help_page(words);
        EXPECT_EQ(page.rfind("Live agent subcommands\n", 0), 0U) << page;
        std::vector<std::string> names;
        for (const auto& [name, about] : subcommand_listing(page)) {
            names.push_back(name);
        }
        EXPECT_EQ(names, expected) << page;
    }
}

TEST(HelpPage, SubcommandPagesShowValueNamesAndHelpTexts) {
    const std::string poll = help_page({"help", "poll"});
    EXPECT_EQ(poll.rfind("Poll for incoming messages\n", 0), 0U) << poll;
    for (const char* piece :
         {"Usage: rook poll [OPTIONS] ID [MODE]", "--session-id SESSION_ID",
          "--pulse-interval PULSE_INTERVAL", "TCP accept timeout in milliseconds (default: 500)",
          "-h,--help", "Print help"}) {
        EXPECT_NE(poll.find(piece), std::string::npos) << piece << "\n" << poll;
    }
    // The version flag belongs to the top level alone, so a subcommand's page must not offer it.
    EXPECT_EQ(poll.find("--version"), std::string::npos) << poll;

    // No id is given, yet the page comes back: help is answered before missing arguments are
    // looked for.
    const std::string signoff = help_page({"live", "signoff", "-h"});
    EXPECT_NE(signoff.find("-m,--message MESSAGE"), std::string::npos) << signoff;

    // Hidden subcommands still answer for their own help.
    const std::string wrapper = help_page({"_psyche-wrapper", "--help"});
    // The raw about text contains quotes and backticks, which must reach the page unchanged.
    EXPECT_NE(wrapper.find("Parsed via `arg == \"1\"` inside the dispatch arm"), std::string::npos)
        << wrapper;
}

}  // namespace
