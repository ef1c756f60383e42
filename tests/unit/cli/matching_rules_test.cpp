// Command lines against the matching rules, a few lines per rule and its
// neighbours: each line gives either the rendering of its command or an
// error kind, with the message where the message is part of the rule.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "parse_helpers.hpp"

namespace {

using cli::ErrorKind;

// What one command line should give. A set `command` means success, and the other two fields are
// then not read; without it, the line must fail with `kind`, and with `message` too if that is
// set. Build it through command() or error(), which keep the fields consistent.
struct Expect {
    std::optional<std::string> command;  // the debug rendering inside `Some(...)`
    // Meaningful only when `command` is absent; otherwise it is just the enum's zero value.
    ErrorKind kind{};
    // Absent means that the text is not checked, which differs from "", a demand for an empty
    // message.
    std::optional<std::string> message;
};

// Takes the rendering without its `Cli { command: Some(...) }` shell, which the test adds.
Expect command(std::string rendering) {
    return {std::move(rendering), {}, std::nullopt};
}

// Leave the message out where the wording is no part of the rule; the row then checks the kind
// alone.
Expect error(ErrorKind kind, std::optional<std::string> message = std::nullopt) {
    return {std::nullopt, kind, std::move(message)};
}

// One row of the table: the words typed after the program name, and what they should give.
struct Line {
    std::vector<std::string> words;
    Expect expect;
};

// For a token that nothing at its level takes, be it an option or a surplus word: `list -a` fails
// on `-a`, `setup a b c` on `c`.
constexpr auto unexpected = ErrorKind::unknown_argument;
// For a word standing where a subcommand name is due. After `help` the kind is the same but the
// wording differs: "unrecognized subcommand 'nonsense'".
constexpr auto unrecognized = ErrorKind::unrecognized_subcommand;
// Help that was asked for, by flag or by the word `help`. It wins over faults of the whole line,
// so `list --all --offline -h` gives this and not the conflict.
constexpr auto help = ErrorKind::display_help;
// The page shown because nothing was chosen, as for `live` or `live --`. A bare `help` is a
// request and gives the kind above.
constexpr auto help_instead = ErrorKind::display_help_on_missing_argument_or_subcommand;
// Wider than its name: it covers a repeated option and also two that exclude each other, such as
// `--all` with `--offline`. Only the message tells the cases apart.
constexpr auto twice = ErrorKind::argument_conflict;
// Any "=" after a flag gives this, even `--all=` with nothing behind it.
constexpr auto flag_value = ErrorKind::too_many_values;
// For an option left waiting, at the end of the line or before a known option or `--`. An unknown
// `-x` in that place is reported as unexpected instead, and `--timeout=` does have a value, an
// empty one, which is invalid as a number.
constexpr auto no_value = ErrorKind::wrong_number_of_values;
// For arguments that a subcommand needs and the line never gave. It is found only after every
// token has been read, so `poll --bogus` would fail on the token first.
constexpr auto missing = ErrorKind::missing_required_argument;

// The start of a rendering that several rows share, up to the has_psyche value; each row appends
// that value, the message and both closing braces. It must stay above the table, whose initialiser
// reads it: objects in one source file are initialised in the order of their definitions.
const std::string signoff_i = R"(Live { command: Signoff { id: "i", has_psyche: )";

const std::vector<Line> lines = {
    // The first word at a level with subcommands chooses one, whatever follows.
    {{"x", "poll", "a"}, error(unrecognized, "the subcommand 'x' wasn't recognized")},
    {{"commune", "live"}, error(unrecognized, "the subcommand 'commune' wasn't recognized")},
    {{"Poll", "p"}, error(unrecognized)},
    {{"start", "x"}, error(unrecognized)},
    {{"live", "nonsense"}, error(unrecognized)},
    {{"live", "x", "-h"}, error(unrecognized)},
    {{""}, error(unrecognized, "the subcommand '' wasn't recognized")},
    {{"deliver", "t"},
     command(R"(Send { target: "t", from: None, reply_to: None, deferred: false })")},
    {{"ask", "t", "me"}, command(R"(Ring { target: "t", from: Some("me") })")},
    {{"setup", "poll", "stop"}, command(R"(Setup { id: "poll", mode: "stop" })")},
    {{"live", "start", "x", "stop"}, error(unexpected)},
    // Nothing chosen: the help page of the level, as a failure.
    {{}, error(help_instead)},
    {{"--"}, error(help_instead)},
    {{"live"}, error(help_instead)},
    {{"live", "--"}, error(help_instead)},
    // `--` ends options and chooses no subcommand; `-` and `++` are words.
    {{"--", "poll", "abc"}, error(unexpected, "The following argument was not expected: poll")},
    {{"live", "--", "start"}, error(unexpected)},
    {{"setup", "--", "-x", "--"}, command(R"(Setup { id: "-x", mode: "--" })")},
    {{"setup", "a", "--", "b", "c"},
     error(unexpected, "The following argument was not expected: c")},
    {{"whoami", "++"}, error(unexpected, "The following argument was not expected: ++")},
    {{"whoami", "me"}, error(unexpected)},
    {{"setup", "a", "b", "c"}, error(unexpected)},
    {{"send", "++"},
     command(R"(Send { target: "++", from: None, reply_to: None, deferred: false })")},
    {{"setup", "-"}, command(R"(Setup { id: "-", mode: "listen" })")},
    {{"live", "signoff", "i", "-m", "-"}, command(signoff_i + R"(None, message: Some("-") } })")},
    // Option forms; an empty value after "=" is the empty text.
    {{"live", "signoff", "i", "yes", "-m=hi"},
     command(signoff_i + R"(Some("yes"), message: Some("hi") } })")},
    {{"live", "signoff", "i", "-mhi"}, command(signoff_i + R"(None, message: Some("hi") } })")},
    {{"live", "signoff", "i", "-m="}, command(signoff_i + R"(None, message: Some("") } })")},
    {{"live", "signoff", "i", "--message=a=b"},
     command(signoff_i + R"(None, message: Some("a=b") } })")},
    {{"live", "signoff", "-m", "hi", "i"}, command(signoff_i + R"(None, message: Some("hi") } })")},
    {{"live", "pick-spec", "--resolve="},
     command(R"(Live { command: PickSpec { resolve: Some("") } })")},
    {{"live", "start", "x", "--period=7"},
     command(R"(Live { command: Start { id: "x", period: Some(7), pulse_psyche: false } })")},
    {{"poll", "p", "--timeout="}, error(ErrorKind::invalid_value)},
    {{"--bogus"}, error(unexpected, "The following argument was not expected: --bogus")},
    {{"live", "--bogus"}, error(unexpected)},
    {{"whoami", "--all"}, error(unexpected)},
    {{"list", "-a"}, error(unexpected)},
    {{"signoff", "x", "-m", "bye"}, error(unexpected)},
    {{"poll", "p", "--session_id", "s"}, error(unexpected)},
    {{"poll", "p", "--session", "s"}, error(unexpected)},
    // A token starting with `-` is never a value: unknown ones are unexpected,
    // known ones leave the waiting option without its value.
    {{"poll", "a", "--session-id", "-x"},
     error(unexpected, "The following argument was not expected: -x")},
    {{"poll", "a", "--timeout", "-5"},
     error(unexpected, "The following argument was not expected: -5")},
    {{"_psyche-wrapper", "q", "-1", "2", "s"}, error(unexpected)},
    {{"poll", "a", "--session-id", "--once"},
     error(no_value, "--session-id: 1 required SESSION_ID missing")},
    {{"poll", "a", "--session-id", "-h"}, error(no_value)},
    {{"poll", "a", "--session-id", "--"}, error(no_value)},
    {{"poll", "p", "--timeout"}, error(no_value, "--timeout: 1 required TIMEOUT missing")},
    {{"live", "signoff", "me", "-m"}, error(no_value, "--message: 1 required MESSAGE missing")},
    {{"live", "pulse-wait", "--", "-1"}, error(ErrorKind::invalid_value)},
    // A flag takes no value, the parser's own flags included.
    {{"poll", "a", "--setup=true"},
     error(flag_value, "setup was given a disallowed flag override")},
    {{"list", "--all=false"}, error(flag_value)},
    {{"list", "--all="}, error(flag_value)},
    {{"--help=1"}, error(flag_value, "help was given a disallowed flag override")},
    {{"--version=1"}, error(flag_value)},
    {{"-V=1"}, error(flag_value)},
    {{"poll", "a", "-h=x"}, error(flag_value)},
    // A flag or option given twice names it.
    {{"list", "--all", "--all"},
     error(twice, "the argument '--all' cannot be used multiple times")},
    {{"poll", "a", "--timeout", "1", "--timeout", "2"},
     error(twice, "the argument '--timeout' cannot be used multiple times")},
    {{"live", "signoff", "i", "-m", "a", "--message", "b"},
     error(twice, "the argument '--message' cannot be used multiple times")},
    {{"list", "--all", "--all", "--bogus"}, error(twice)},
    // Once a trailing list has its first word, every token is a word; before it,
    // `--` may introduce the list and options are read as options.
    {{"live", "amend-signoff", "a", "--", "b", "-h"},
     command(R"(Live { command: AmendSignoff { self_id: "a", message: ["b", "-h"] } })")},
    {{"live", "amend-signoff", "a", "--", "--", "x"},
     command(R"(Live { command: AmendSignoff { self_id: "a", message: ["--", "x"] } })")},
    {{"live", "amend-signoff", "me", "note", "-x", "--all", "-m", "tail"},
     command(
         R"(Live { command: AmendSignoff { self_id: "me", message: ["note", "-x", "--all", "-m", "tail"] } })")},
    {{"live", "amend-signoff", "a", "-h"}, error(help)},
    {{"new-alarm", "me", "5m", "--", "hi"},
     command(
         R"(NewAlarm { self_id: "me", time_spec: "5m", message_file: None, message: ["hi"] })")},
    {{"new-alarm", "--", "me", "5m", "-x"},
     command(
         R"(NewAlarm { self_id: "me", time_spec: "5m", message_file: None, message: ["-x"] })")},
    {{"new-alarm", "me", "5m", "-", "-x"},
     command(
         R"(NewAlarm { self_id: "me", time_spec: "5m", message_file: None, message: ["-", "-x"] })")},
    {{"new-alarm", "me", "5m", "wake", "-h", "--", "--version"},
     command(
         R"(NewAlarm { self_id: "me", time_spec: "5m", message_file: None, message: ["wake", "-h", "--", "--version"] })")},
    {{"new-alarm", "--message-file=b", "me", "5m", "w"},
     command(
         R"(NewAlarm { self_id: "me", time_spec: "5m", message_file: Some("b"), message: ["w"] })")},
    {{"new-alarm", "me", "5m", "w", "--message-file", "b"},
     command(
         R"(NewAlarm { self_id: "me", time_spec: "5m", message_file: None, message: ["w", "--message-file", "b"] })")},
    {{"new-alarm", "me", "5m", "--bogus", "word"}, error(unexpected)},
    {{"new-alarm", "me", "5m", "--message-file"}, error(no_value)},
    // Faults in tokens first, the first from the left; help before any of them
    // wins; faults of the whole line only after every token is read.
    {{"poll", "-V"}, error(unexpected, "The following argument was not expected: -V")},
    {{"live", "-V"}, error(unexpected)},
    {{"poll", "p", "--version"}, error(unexpected)},
    {{"poll", "--bogus", "-h"}, error(unexpected)},
    {{"poll", "-h", "--bogus"}, error(help)},
    {{"poll", "a", "--timeout", "x", "--bogus"}, error(ErrorKind::invalid_value)},
    {{"live", "start", "-h"}, error(help)},
    {{"list", "--all", "--offline", "-h"}, error(help)},
    {{"list", "--all", "--offline", "--bogus"}, error(unexpected)},
    {{"list", "--all", "--offline"}, error(twice, "--all excludes --offline")},
    {{"list", "--offline", "--all"}, error(twice, "--offline excludes --all")},
    {{"live", "list", "--here", "--all", "--offline"}, error(twice, "--all excludes --offline")},
    {{"list", "--offline"},
     command("List { all: false, offline: true, here: false, verbose: false }")},
    {{"poll"}, error(missing, "ID is required")},
    {{"live", "fork"}, error(missing, "SRC and NEW_ID are required")},
    {{"_psyche-wrapper", "q", "1"}, error(missing, "GEN and SESSION_NAME are required")},
    {{"live", "start"}, error(missing)},
    {{"new-alarm", "me"}, error(missing)},
    {{"live", "pulse-wait"}, error(missing)},
    {{"--help"}, error(help)},
    {{"-V"}, error(ErrorKind::display_version)},
    {{"--version"}, error(ErrorKind::display_version)},
    // `help` takes subcommand names only, aliases included.
    {{"help"}, error(help)},
    {{"help", "live", "fork"}, error(help)},
    {{"live", "help", "start"}, error(help)},
    {{"help", "deliver"}, error(help)},
    {{"help", "nonsense"}, error(unrecognized, "unrecognized subcommand 'nonsense'")},
    {{"help", "-h"}, error(unrecognized, "unrecognized subcommand '-h'")},
    {{"help", "poll", "live"}, error(unrecognized)},
    {{"live", "help", "whoami"}, error(unrecognized)},
    // Short flags cluster and are read left to right.
    {{"-hV"}, error(help)},
    {{"-Vh"}, error(ErrorKind::display_version)},
    {{"poll", "-hx"}, error(help)},
    {{"poll", "-xh"}, error(unexpected, "The following argument was not expected: -x")},
    {{"live", "signoff", "i", "-hm"}, error(help)},
    // Integers are decimal digits only, range checked.
    {{"_psyche-wrapper", "q", "1", "4294967296", "s"},
     error(ErrorKind::invalid_value,
           "GEN: invalid value '4294967296' (number too large to fit in target type (max "
           "4294967295))")},
    {{"poll", "p", "--timeout", "18446744073709551616"}, error(ErrorKind::invalid_value)},
    {{"poll", "p", "--timeout", "0x10"},
     error(ErrorKind::invalid_value,
           "--timeout: invalid value '0x10' (invalid digit found in string)")},
    {{"poll", "p", "--timeout", " 5"}, error(ErrorKind::invalid_value)},
    {{"live", "pulse-wait", "soon"}, error(ErrorKind::invalid_value)},
    {{"live", "start", "x", "--period", "1.5"}, error(ErrorKind::invalid_value)},
    // Text must be UTF-8; messages are valid UTF-8 whatever was typed.
    {{"setup", "bad\xFF"}, error(ErrorKind::invalid_utf8, "invalid UTF-8 was detected")},
    {{"poll", "p", "--session-id", "\xC3"}, error(ErrorKind::invalid_utf8)},
    {{"new-alarm", "me", "5m", "ok", "bad\xFE"}, error(ErrorKind::invalid_utf8)},
    {{"bad\xFF"}, error(unrecognized, "the subcommand 'bad\xEF\xBF\xBD' wasn't recognized")},
    {{"poll", "p", "--b\xC3"},
     error(unexpected, "The following argument was not expected: --b\xEF\xBF\xBD")},
    // Every control character is escaped in the rendering.
    {{"ring", "c1\xC2\x9B"}, command(R"(Ring { target: "c1\u{9b}", from: None })")},
    {{"ring", "a\x7F\x01"}, command(R"(Ring { target: "a\u{7f}\u{1}", from: None })")},
};

// Runs each row through cli::try_parse as a fresh command line. Mismatches are mostly recorded
// without stopping, so one run can show several broken rows.
TEST(MatchingRules, EachCommandLineGivesItsCommandOrItsError) {
    for (const auto& [words, expect] : lines) {
        // Adds the row's words to a failure; otherwise it would point only to the shared checks
        // below, not to the row.
        SCOPED_TRACE(::testing::PrintToString(words));
        // The first element is the program name, not a word to match: the row `{}` is `rook`
        // alone, and `{"live"}` is `rook live`.
        std::vector<std::string> argv{"rook"};
        argv.insert(argv.end(), words.begin(), words.end());
        const auto result = cli::try_parse(argv);
        // A success row ends at the `continue`, so its placeholder kind is never compared.
        if (expect.command) {
            // For `whoami` the full text would be "Cli { command: Some(Whoami) }". The result is
            // passed whole, so an unexpected error shows up as differing text and needs no check
            // of its own.
            EXPECT_EQ(cli_test::outcome(result), "Cli { command: Some(" + *expect.command + ") }");
            continue;
        }
        // An ASSERT, because std::get below needs the error to be there. If the line parsed
        // instead, the test ends here and later rows are not run.
        ASSERT_TRUE(std::holds_alternative<cli::ParseError>(result)) << cli_test::outcome(result);
        const auto& parse_error = std::get<cli::ParseError>(result);
        // The outcome is added to the failure text, so a wrong kind can be understood without
        // running the line by hand.
        EXPECT_EQ(cli::name(parse_error.kind), cli::name(expect.kind)) << cli_test::outcome(result);
        // Messages are compared in full, punctuation included, and apart from the kind, so a row
        // can fail on both.
        if (expect.message) {
            EXPECT_EQ(parse_error.message, *expect.message);
        }
    }
}

}  // namespace
