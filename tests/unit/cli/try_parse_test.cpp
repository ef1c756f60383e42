/*
 * Checks the command-line grammar by parsing word lists in process and comparing what comes back.
 * Most cases go through parse_words, which turns success and error alike into one string, so a
 * mismatch shows the whole parsed value or the error text. The tests of errors, help and version
 * take the ParseError out of the variant and look at its exit code, stream and rendered text. The
 * last test repeats a few parses on several threads and compares them with results computed
 * beforehand on one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "parse_helpers.hpp"

namespace {

using cli_test::outcome;
using cli_test::parse;

// One row of the table of accepted lines. `words` leaves out the program name, which parse_words
// puts in front.
struct Accepted {
    std::vector<std::string> words;
    std::string command;  // debug rendering of the command
};

// Does for a vector what `parse` does for a braced list, so that table rows built at run time can
// be parsed and rendered in one step.
std::string parse_words(const std::vector<std::string>& words) {
    std::vector<std::string> argv{"rook"};
    argv.insert(argv.end(), words.begin(), words.end());
    return outcome(cli::try_parse(argv));
}

// Paths are taken as typed, without a UTF-8 requirement, where a path is bytes. A
// Windows path is UTF-16: there what is not UTF-8 becomes U+FFFD.
TEST(TryParse, PathWordThatIsNotUtf8) {
    // The preferred separator is a backslash on Windows only, so it tells the two path encodings
    // apart without a preprocessor branch.
    const bool utf16_paths = std::filesystem::path::preferred_separator == '\\';
    // The first form holds the three UTF-8 bytes of U+FFFD. The second is a raw string, so it
    // expects a visible backslash, `x`, `F`, `F` in the rendering and not the byte itself.
    const std::string rendered = utf16_paths ? "\"b\xEF\xBF\xBD\"" : R"("b\xFF")";
    EXPECT_EQ(parse_words({"new-alarm", "me", "5m", "--message-file", "b\xFF"}),
              "Cli { command: Some(NewAlarm { self_id: \"me\", time_spec: \"5m\", message_file: Some(" + rendered +
                  "), message: [] }) }");
}

TEST(TryParse, AcceptedCommandLinesBecomeTheirCommandValues) {
    // Each expected text spells out every field, so defaults are checked too: `poll p` must give
    // mode "listen" and timeout 500. The largest values are the limits of unsigned 64-bit
    // (18446744073709551615) and 32-bit (4294967295) numbers. Order matters for new-alarm:
    // `--message-file body.txt wake up` sets the file, but after a first message word, as in `wake
    // --message-file body.txt`, the option is plain message text and the file stays None.
    const std::vector<Accepted> cases = {
        {{"poll", "p"},
         R"(Poll { id: "p", mode: "listen", setup: false, live: false, psyche: false, timeout: 500, session_id: None, pulse_interval: None, parent: None, once: false })"},
        {{"poll", "p", "listen", "--once", "--pulse-interval", "2"},
         R"(Poll { id: "p", mode: "listen", setup: false, live: false, psyche: false, timeout: 500, session_id: None, pulse_interval: Some(2), parent: None, once: true })"},
        {{"poll", "p", "relay", "--setup", "--live", "--psyche", "--timeout=0", "--session-id",
          "u-1", "--parent", "boss"},
         R"(Poll { id: "p", mode: "relay", setup: true, live: true, psyche: true, timeout: 0, session_id: Some("u-1"), pulse_interval: None, parent: Some("boss"), once: false })"},
        {{"poll", "p", "--timeout", "18446744073709551615"},
         R"(Poll { id: "p", mode: "listen", setup: false, live: false, psyche: false, timeout: 18446744073709551615, session_id: None, pulse_interval: None, parent: None, once: false })"},
        {{"setup", "s"}, R"(Setup { id: "s", mode: "listen" })"},
        {{"send", "t", "me", "--reply-to", "r", "--deferred"},
         R"(Send { target: "t", from: Some("me"), reply_to: Some("r"), deferred: true })"},
        {{"list", "--offline"}, "List { all: false, offline: true, here: false, verbose: false }"},
        {{"list", "--all", "--here", "--verbose"},
         "List { all: true, offline: false, here: true, verbose: true }"},
        {{"whoami"}, "Whoami"},
        {{"stop"}, "Stop { id: None, all: false }"},
        {{"stop", "--all"}, "Stop { id: None, all: true }"},
        {{"cleanup-session"}, "CleanupSession { session_id: None }"},
        {{"reboot", "r"}, R"(Reboot { id: Some("r") })"},
        {{"signoff", "x", "1"}, R"(Signoff { id: "x", has_psyche: Some("1") })"},
        {{"stash", "x"}, R"(Stash { id: "x", has_psyche: None })"},
        {{"reply", "s"}, R"(Reply { sender: "s", my_id: None })"},
        {{"hook-prompt"}, "HookPrompt"},
        {{"doctor", "--fix"}, "Doctor { fix: true }"},
        {{"version-remind", "1.10.9"}, R"(VersionRemind { old: "1.10.9" })"},
        {{"list-working"}, "ListWorking { self_id: None }"},
        {{"_spine-wrapper", "s", "t"}, R"(SpineWrapper { spine_id: "s", touch_id: "t" })"},
        {{"_echo-commune", "u", "s", "p", "--forward-to-self"},
         R"(EchoCommune { force: false, forward_to_self: true, session_uuid: "u", self_id: "s", psyche_id: "p" })"},
        {{"setup", "say \"hi\"\\"}, R"(Setup { id: "say \"hi\"\\", mode: "listen" })"},
        {{"_psyche-wrapper", "quarry", "480", "30", "quarry-session"},
         R"(PsycheWrapper { self_id: "quarry", period: 480, gen: 30, session_name: "quarry-session", pulse_psyche: "0" })"},
        {{"_psyche-wrapper", "quarry", "480", "30", "quarry-session", "1"},
         R"(PsycheWrapper { self_id: "quarry", period: 480, gen: 30, session_name: "quarry-session", pulse_psyche: "1" })"},
        {{"_psyche-wrapper", "q", "0", "4294967295", "s"},
         R"(PsycheWrapper { self_id: "q", period: 0, gen: 4294967295, session_name: "s", pulse_psyche: "0" })"},
        {{"new-alarm", "me", "5m"},
         R"(NewAlarm { self_id: "me", time_spec: "5m", message_file: None, message: [] })"},
        {{"new-alarm", "me", "5m", "--message-file", "body.txt", "wake", "up"},
         R"(NewAlarm { self_id: "me", time_spec: "5m", message_file: Some("body.txt"), message: ["wake", "up"] })"},
        {{"new-alarm", "me", "5m", "wake", "--message-file", "body.txt"},
         R"(NewAlarm { self_id: "me", time_spec: "5m", message_file: None, message: ["wake", "--message-file", "body.txt"] })"},
        {{"new-alarm", "me", "5m", "--message-file", "b\xC3\xA9"},
         "NewAlarm { self_id: \"me\", time_spec: \"5m\", message_file: Some(\"b\xC3\xA9\"), message: [] }"},
        {{"live", "start", "x"},
         R"(Live { command: Start { id: "x", period: None, pulse_psyche: false } })"},
        {{"live", "start", "x", "--period", "60", "--pulse-psyche"},
         R"(Live { command: Start { id: "x", period: Some(60), pulse_psyche: true } })"},
        {{"live", "stop"}, "Live { command: Stop { id: None, all: false } }"},
        {{"live", "stop", "--all"}, "Live { command: Stop { id: None, all: true } }"},
        {{"live", "list", "--offline"},
         "Live { command: List { all: false, offline: true, here: false, verbose: false } }"},
        {{"live", "list-psyches"}, "Live { command: ListPsyches }"},
        {{"live", "pulse-wait", "15"}, "Live { command: PulseWait { seconds: 15 } }"},
        {{"live", "suppress-drift", "me", "proj"},
         R"(Live { command: SuppressDrift { self_id: "me", project: "proj" } })"},
        {{"live", "signoff", "me", "-m", "bye now"},
         R"(Live { command: Signoff { id: "me", has_psyche: None, message: Some("bye now") } })"},
        {{"live", "signoff", "me", "yes", "--message", "bye"},
         R"(Live { command: Signoff { id: "me", has_psyche: Some("yes"), message: Some("bye") } })"},
        {{"live", "fork", "a", "b", "--period", "5"},
         R"(Live { command: Fork { src: "a", new_id: "b", period: Some(5), pulse_psyche: false } })"},
        {{"live", "pick-spec"}, "Live { command: PickSpec { resolve: None } }"},
        {{"live", "pick-spec", "--resolve", "nova"},
         R"(Live { command: PickSpec { resolve: Some("nova") } })"},
    };
    for (const auto& [words, command] : cases) {
        // front() needs a non-empty list, so every row must have at least one word. Rows of one
        // command share this trace; the compared strings tell them apart.
        SCOPED_TRACE(words.front());
        // The table holds the inner command only; the wrapper common to all rows is added here.
        EXPECT_EQ(parse_words(words), "Cli { command: Some(" + command + ") }");
    }
}

// Compares typed fields and not their rendering, so a field with the wrong value is caught even if
// the debug text were to hide it.
TEST(TryParse, TheLegacyWrapperVectorFillsEveryField) {
    const auto result = parse({"_psyche-wrapper", "quarry", "480", "30", "quarry-session"});
    // Stops the test with the error text in hand; std::get on the wrong alternative would throw
    // and say nothing about the parse.
    ASSERT_TRUE(std::holds_alternative<cli::Cli>(result)) << outcome(result);
    // Refers into `result`, which must therefore outlive it.
    const auto& command = std::get<cli::Cli>(result).command;
    ASSERT_TRUE(command.has_value());
    // Four words follow the subcommand but five fields are expected: the last, "0", is the default
    // for the word left out.
    EXPECT_EQ(std::get<cli::PsycheWrapper>(*command),
              (cli::PsycheWrapper{"quarry", 480, 30, "quarry-session", "0"}));
}

TEST(TryParse, ErrorsCarryTheirExitCodeStreamAndUsage) {
    // std::get throws when the line parses after all, which fails the test. The error is held by
    // value because the variant it comes from is a temporary.
    const auto conflict = std::get<cli::ParseError>(parse({"list", "--all", "--offline"}));
    EXPECT_EQ(conflict.exit_code(), 2);
    EXPECT_FALSE(conflict.to_stdout());
    // rfind with position 0 can match only at the very start, so this is a prefix test: the
    // rendered text must open with the message on a line of its own.
    EXPECT_EQ(conflict.rendered.rfind("error: " + conflict.message + "\n", 0), 0U)
        << conflict.rendered;
    EXPECT_NE(conflict.rendered.find("Usage: rook list [OPTIONS]"), std::string::npos)
        << conflict.rendered;

    // A missing argument below a nested command must show the usage of the full path, `rook live
    // start`, and not that of `rook live`.
    const auto missing = std::get<cli::ParseError>(parse({"live", "start"}));
    EXPECT_NE(missing.rendered.find("Usage: rook live start [OPTIONS] ID"), std::string::npos)
        << missing.rendered;
}

// Help and version arrive as the ParseError alternative although nothing is wrong, so callers have
// to tell them from faults by exit code and stream.
TEST(TryParse, HelpAndVersionRequestsGoToStandardOutputWithSuccess) {
    const auto version = std::get<cli::ParseError>(parse({"-V"}));
    // An exact match, final newline included, so this text has to change along with the program's
    // version.
    EXPECT_EQ(version.rendered, "rook 1.11.10\n");
    EXPECT_EQ(version.exit_code(), 0);
    EXPECT_TRUE(version.to_stdout());

    const auto help = std::get<cli::ParseError>(parse({"live", "fork", "--help"}));
    EXPECT_EQ(help.exit_code(), 0);
    EXPECT_TRUE(help.to_stdout());
    EXPECT_NE(help.rendered.find("Usage: rook live fork [OPTIONS] SRC NEW_ID"), std::string::npos)
        << help.rendered;

    // Shown instead of running, but as a failure.
    const auto bare = std::get<cli::ParseError>(parse({}));
    // The same exit code and stream as a real fault, although the text opens with the program's
    // description and not with "error:".
    EXPECT_EQ(bare.exit_code(), 2);
    EXPECT_FALSE(bare.to_stdout());
    EXPECT_EQ(bare.rendered.rfind("Carrier rook messaging for Claude Code\n", 0), 0U)
        << bare.rendered;
}

// The position of a help flag or an unknown word decides which command's text is shown: `live -h
// start` describes live, `live start -h` describes start.
TEST(TryParse, HelpAndUsageBelongToTheLevelTheTokenStandsIn) {
    struct Case {
        std::vector<std::string> words;
        std::string first_line;
    };
    // The last two rows differ on purpose: an unknown word after `live` and the same word after
    // `help live` are reported in different wordings.
    const std::vector<Case> cases = {
        {{"live", "-h", "start"}, "Live agent subcommands"},
        {{"live", "start", "-h"}, "Start a live agent"},
        {{"deliver", "--help"}, "Send a message to a target perch (fire-and-forget)"},
        {{"help", "ask"}, "Send a message and wait for reply (alias: ask)"},
        {{"live", "nonsense"}, "error: the subcommand 'nonsense' wasn't recognized"},
        {{"help", "live", "nonsense"}, "error: unrecognized subcommand 'nonsense'"},
    };
    for (const auto& [words, first_line] : cases) {
        std::vector<std::string> argv{"rook"};
        argv.insert(argv.end(), words.begin(), words.end());
        const auto result = cli::try_parse(argv);
        // An ASSERT leaves the whole test, so later rows are not tried once one of them parses as
        // a command.
        ASSERT_TRUE(std::holds_alternative<cli::ParseError>(result)) << outcome(result);
        const std::string& rendered = std::get<cli::ParseError>(result).rendered;
        // Compares the first line only. Without any newline find gives npos, and substr then takes
        // the whole text.
        EXPECT_EQ(rendered.substr(0, rendered.find('\n')), first_line) << rendered;
    }
    // The unknown word stands under `live`, so the usage is that of live, with its SUBCOMMAND
    // placeholder.
    const auto fault = std::get<cli::ParseError>(parse({"live", "nonsense", "x"}));
    EXPECT_NE(fault.rendered.find("Usage: rook live [OPTIONS] SUBCOMMAND\n"), std::string::npos)
        << fault.rendered;
    // `deliver` is another name for `send`: the usage line shows the main name whichever one was
    // typed.
    const auto deliver = std::get<cli::ParseError>(parse({"deliver", "t", "--bogus"}));
    EXPECT_NE(deliver.rendered.find("Usage: rook send [OPTIONS] TARGET [FROM]\n"),
              std::string::npos)
        << deliver.rendered;
}

// Cases of the test harness parse on several worker threads at once.
TEST(TryParse, ParsesOnSeveralThreadsAtOnce) {
    // Two accepted lines, one conflict and one help request, so that successful and failing parses
    // overlap in time.
    const std::vector<std::vector<std::string>> lines = {
        {"_psyche-wrapper", "quarry", "480", "30", "quarry-session"},
        {"live", "start", "x", "--period", "60"},
        {"list", "--all", "--offline"},
        {"--help"},
    };
    // Computed on this thread before any worker starts, as the reference for the parallel results.
    std::vector<std::string> expected;
    for (const auto& words : lines) {
        expected.push_back(parse_words(words));
    }
    // Sized up front so that the outer vector never reallocates while workers run. Each worker
    // appends only to its own element, which is why no lock is needed.
    std::vector<std::vector<std::string>> seen(lines.size());
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // `i` is captured by value because the loop goes on changing it while the worker runs; the
        // vectors are captured by reference and outlive the workers, which are joined below.
        workers.emplace_back([&, i] {
            for (int round = 0; round < 10; ++round) {
                seen[i].push_back(parse_words(lines[i]));
            }
        });
    }
    // Joining makes the workers' writes visible here before `seen` is read, and a std::thread
    // destroyed while still joinable would end the program.
    for (auto& worker : workers) {
        worker.join();
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The 10 must equal the number of rounds above. Comparing whole vectors checks both the
        // count and every single result.
        EXPECT_EQ(seen[i], std::vector<std::string>(10, expected[i]));
    }
}

}  // namespace
