/*
 * Hands hand-built parse trees to the conversion functions and checks the command or error that
 * comes back. node makes a level that holds argument values, and choosing puts such a level under
 * a subcommand name, so nested calls stand for lines like `live fork`. Values are lists of texts
 * keyed by argument id; numbers and flags arrive as "500" or "true", and turning them into typed
 * fields is part of what is tested. error_of unwraps the results that should have failed.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cli/internal/convert.hpp"

namespace {

using cli::ErrorKind;
using cli::ParseTree;
using Values = std::map<std::string, std::vector<std::string>, std::less<>>;

ParseTree node(Values values = {}) {
    ParseTree tree;
    tree.values = std::move(values);
    return tree;
}

// The nested tree moves into a heap object that the new tree owns, so a deeper line is built from
// the inside out: the `fork` level first, then `live` around it.
ParseTree choosing(std::string name, ParseTree nested) {
    ParseTree tree;
    tree.subcommand =
        cli::ChosenSubcommand{std::move(name), std::make_unique<ParseTree>(std::move(nested))};
    return tree;
}

// Poll with the session id and pulse interval left out, which the test of optional fields relies
// on. The flags are listed even when "false", because an absent flag counts as a missing argument.
const Values complete_poll = {{"id", {"p"}},       {"mode", {"listen"}},  {"setup", {"false"}},
                              {"live", {"false"}}, {"psyche", {"false"}}, {"timeout", {"500"}},
                              {"once", {"true"}}};

// If the result holds a command after all, the expectation fails and an empty error is returned;
// std::get would throw there and cut off the test's remaining checks.
template <class T>
cli::ConversionError error_of(std::variant<T, cli::ConversionError> result) {
    EXPECT_TRUE(std::holds_alternative<cli::ConversionError>(result));
    return std::holds_alternative<cli::ConversionError>(result)
               ? std::get<cli::ConversionError>(result)
               : cli::ConversionError{};
}

TEST(HasSubcommand, KnowsOnlyThePrimaryTopLevelNames) {
    for (const char* known :
         {"setup", "poll", "send", "live", "new-alarm", "_psyche-wrapper", "_echo-commune"}) {
        EXPECT_TRUE(cli::has_subcommand(known)) << known;
    }
    // `deliver` and `ask` work on a command line as aliases, and `start` and `amend-signoff` exist
    // under `live`, yet none of them counts here. Case and a trailing space matter too.
    for (const char* unknown :
         {"deliver", "ask", "start", "amend-signoff", "help", "Setup", "setup ", ""}) {
        EXPECT_FALSE(cli::has_subcommand(unknown)) << unknown;
    }
}

TEST(ConvertTopLevel, WithoutAKnownSubcommandGivesNoCommandAndNoError) {
    auto none = cli::convert_top_level(node());
    ASSERT_TRUE(std::holds_alternative<cli::Cli>(none));
    EXPECT_FALSE(std::get<cli::Cli>(none).command.has_value());

    // An unknown name is no error at this level, whereas convert_commands answers one with
    // unrecognized_subcommand.
    auto unknown = cli::convert_top_level(choosing("deliver", node({{"target", {"t"}}})));
    ASSERT_TRUE(std::holds_alternative<cli::Cli>(unknown));
    EXPECT_FALSE(std::get<cli::Cli>(unknown).command.has_value());
}

TEST(ConvertTopLevel, PassesOnTheErrorsOfItsSubcommand) {
    // `live` is a known name, so conversion goes on into its level, finds nothing chosen there and
    // hands that error up unchanged.
    const auto error = error_of(cli::convert_top_level(choosing("live", node())));
    EXPECT_EQ(error.kind, ErrorKind::missing_subcommand);
    EXPECT_EQ(error.message, "a subcommand is required but one was not provided");
}

TEST(ConvertCommands, ReportsAMissingOrUnrecognisedSubcommand) {
    const auto missing = error_of(cli::convert_commands(node()));
    EXPECT_EQ(missing.kind, ErrorKind::missing_subcommand);
    EXPECT_EQ(missing.message, "a subcommand is required but one was not provided");

    const auto live_missing = error_of(cli::convert_live_commands(node()));
    EXPECT_EQ(live_missing.kind, ErrorKind::missing_subcommand);
    EXPECT_EQ(live_missing.message, "a subcommand is required but one was not provided");

    const auto unknown = error_of(cli::convert_commands(choosing("bogus", node())));
    EXPECT_EQ(unknown.kind, ErrorKind::unrecognized_subcommand);
    EXPECT_EQ(unknown.message, "the subcommand 'bogus' wasn't recognized");

    // Names are compared exactly, and each level knows only its own.
    EXPECT_EQ(error_of(cli::convert_commands(choosing("Whoami", node()))).message,
              "the subcommand 'Whoami' wasn't recognized");
    // `whoami` is valid one level up; the live level must not fall back on those names.
    EXPECT_EQ(error_of(cli::convert_live_commands(choosing("whoami", node()))).message,
              "the subcommand 'whoami' wasn't recognized");
}

TEST(ConvertCommands, ANameWithUndeclaredWordsDoesNotMatch) {
    // The empty id holds words that no argument declared. One such word makes even a known name
    // unrecognised, while an entry with an empty list, as below, changes nothing.
    const auto error = error_of(cli::convert_commands(choosing("whoami", node({{"", {"extra"}}}))));
    EXPECT_EQ(error.kind, ErrorKind::unrecognized_subcommand);
    EXPECT_EQ(error.message, "the subcommand 'whoami' wasn't recognized");

    auto empty_entry = cli::convert_commands(choosing("whoami", node({{"", {}}})));
    EXPECT_TRUE(std::holds_alternative<cli::Commands>(empty_entry));
}

TEST(ConvertCommands, EveryMandatoryFieldMustHaveAValue) {
    struct Case {
        const char* subcommand;
        Values values;
        const char* missing_id;
    };
    // Copies with a single id erased, so the message can only name that one.
    Values poll_without_timeout = complete_poll;
    poll_without_timeout.erase("timeout");
    Values poll_without_once = complete_poll;
    poll_without_once.erase("once");
    // The new-alarm row also lacks its message file and message, but those are optional, so only
    // time_spec is reported.
    const std::vector<Case> cases = {
        {"poll", poll_without_timeout, "timeout"},
        {"poll", poll_without_once, "once"},
        {"setup", {{"id", {"s"}}}, "mode"},
        {"list", {{"all", {"false"}}, {"offline", {"false"}}, {"verbose", {"false"}}}, "here"},
        {"_psyche-wrapper",
         {{"self_id", {"q"}}, {"period", {"1"}}, {"session_name", {"s"}}, {"pulse_psyche", {"0"}}},
         "gen"},
        {"_echo-commune", {{"forward_to_self", {"false"}}, {"session_uuid", {"u"}}}, "force"},
        {"new-alarm", {{"self_id", {"me"}}}, "time_spec"},
    };
    for (const auto& [subcommand, values, missing_id] : cases) {
        SCOPED_TRACE(subcommand);
        const auto error = error_of(cli::convert_commands(choosing(subcommand, node(values))));
        EXPECT_EQ(error.kind, ErrorKind::missing_required_argument);
        EXPECT_EQ(error.message,
                  std::string("the following required argument was not provided: ") + missing_id);
    }

    // The same rule one level down; the message names the argument without the subcommands that
    // led to it.
    const auto nested =
        error_of(cli::convert_commands(choosing("live", choosing("pulse-wait", node()))));
    EXPECT_EQ(nested.message, "the following required argument was not provided: seconds");
}

TEST(ConvertCommands, OptionalAndListFieldsMayBeAbsent) {
    auto poll = cli::convert_commands(choosing("poll", node(complete_poll)));
    ASSERT_TRUE(std::holds_alternative<cli::Commands>(poll));
    // Two steps, since the result holds a Commands, which is itself a variant holding the Poll.
    const auto& converted = std::get<cli::Poll>(std::get<cli::Commands>(poll));
    EXPECT_EQ(converted.session_id, std::nullopt);
    EXPECT_EQ(converted.pulse_interval, std::nullopt);
    EXPECT_TRUE(converted.once);

    auto alarm = cli::convert_commands(
        choosing("new-alarm", node({{"self_id", {"me"}}, {"time_spec", {"5m"}}})));
    ASSERT_TRUE(std::holds_alternative<cli::Commands>(alarm));
    // An absent list becomes an empty vector, while an absent single value becomes nullopt.
    EXPECT_EQ(std::get<cli::NewAlarm>(std::get<cli::Commands>(alarm)),
              (cli::NewAlarm{"me", "5m", std::nullopt, {}}));
}

TEST(ConvertCommands, ReadsTypedValuesAndNestedLiveCommands) {
    // The texts "60" and "true" must come out as the number 60 and the bool true in Fork.
    auto live = cli::convert_commands(
        choosing("live", choosing("fork", node({{"src", {"a"}},
                                                {"new_id", {"b"}},
                                                {"period", {"60"}},
                                                {"pulse_psyche", {"true"}}}))));
    ASSERT_TRUE(std::holds_alternative<cli::Commands>(live));
    EXPECT_EQ(std::get<cli::Live>(std::get<cli::Commands>(live)).command,
              cli::LiveCommands{(cli::live::Fork{"a", "b", 60, true})});

    // Several texts under one id keep their order. "-two" is plain text here, because options have
    // already been told from words by the time a tree exists.
    auto amend = cli::convert_live_commands(choosing(
        "amend-signoff", node({{"self_id", {"me"}}, {"message", {"one", "-two", "three"}}})));
    ASSERT_TRUE(std::holds_alternative<cli::LiveCommands>(amend));
    EXPECT_EQ(std::get<cli::live::AmendSignoff>(std::get<cli::LiveCommands>(amend)).message,
              (std::vector<std::string>{"one", "-two", "three"}));
}

TEST(ConvertCommands, AValueThatDoesNotFitItsTypeIsAnInvalidValue) {
    // A word, a negative number, and 2^64, one more than an unsigned 64-bit integer can hold: each
    // must be refused, not wrapped or cut short.
    for (const char* seconds : {"soon", "-1", "18446744073709551616"}) {
        const auto error = error_of(
            cli::convert_live_commands(choosing("pulse-wait", node({{"seconds", {seconds}}}))));
        EXPECT_EQ(error.kind, ErrorKind::invalid_value) << seconds;
    }
    // "yes" is refused for a flag, although "true" and "false" are accepted in the trees above.
    const auto flag = error_of(cli::convert_commands(choosing("doctor", node({{"fix", {"yes"}}}))));
    EXPECT_EQ(flag.kind, ErrorKind::invalid_value);
}

}  // namespace
