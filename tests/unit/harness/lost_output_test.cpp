// A demo whose standard output refuses every write: /dev/full, which only POSIX
// systems have, behind a shell's redirection.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "demo_process.hpp"
#include "support/support.hpp"
#include "tempdir/temp_dir.hpp"

namespace {

using nlohmann::json;
using support::contains;
using support::lines_of;

// Runs the demo with its standard output on a device that refuses every write.
demo::DemoRun run_into_full_device(std::vector<std::string> args) {
    // The shell takes the first word after its script as $0 and the rest as "$@", so the demo's
    // path must stand right before the caller's arguments. The quotes keep an argument with spaces
    // whole, and exec puts the demo in the shell's place, so the exit code that comes back is the
    // demo's own.
    args.insert(args.begin(),
                {"-c", "exec \"$0\" \"$@\" >/dev/full", demo::outcomes_demo.string()});
    return demo::run("/bin/sh", args);
}

struct LostOutput {
    const char* name;
    std::vector<std::string> args;
    const char* error;

    // GoogleTest calls this to show the parameter in its output; without it a struct like this is
    // dumped as raw bytes.
    friend void PrintTo(const LostOutput& param, std::ostream* out) { *out << param.name; }
};

class LostStandardOutput : public testing::TestWithParam<LostOutput> {};

TEST_P(LostStandardOutput, IsAnErrorWithAStatusOfItsOwn) {
    auto run = run_into_full_device(GetParam().args);
    EXPECT_EQ(run.exit_code, 3) << run.err;
    // A substring is enough: the version row stops before the reason the system gives, while the
    // others spell out the message to its newline.
    EXPECT_TRUE(contains(run.err, GetParam().error)) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Demo, LostStandardOutput,
    testing::Values(
        LostOutput{
            "run",
            {},
            "error: the report could not be written: standard output: No space left on device\n"},
        LostOutput{"listing",
                   {"--list"},
                   "error: the listing could not be written to standard output: No space left on "
                   "device\n"},
        LostOutput{"help",
                   {"--help"},
                   "error: the help text could not be written to standard output: No space left on "
                   "device\n"},
        LostOutput{"version", {"--version"}, "error: the version could not be written"}),
    [](const auto& info) { return info.param.name; });

TEST(DemoRun, ALostReportCancelsWhatItKeepsFromRunningAndTheReportFileSaysSo) {
    auto created = tempdir::TempDir::create("harness-lost-");
    ASSERT_TRUE(created);
    const auto file = created->path() / "report.json";
    // The log file lies on a working disk, so it can still record what happened to the run after
    // standard output failed.
    auto run = run_into_full_device({"--logfile", file.string(), "--logfile-format", "json"});
    EXPECT_EQ(run.exit_code, 3) << run.err;
    auto lines = lines_of(support::read_file(file));
    ASSERT_FALSE(lines.empty());
    std::size_t cancelled = 0;
    for (const std::string& line : lines) {
        json event = json::parse(line);
        // The closing event has a "cancelled" key too, but there it is a total. Asking for the
        // type "test" keeps that event out of the count.
        if (event.contains("cancelled") && event["type"] == "test") {
            ++cancelled;
            EXPECT_EQ(event["event"], "ignored") << line;
            EXPECT_EQ(event["cancelled"], "not started: the report could not be written") << line;
        }
    }
    json last = json::parse(lines.back());
    EXPECT_EQ(last["event"], "failed");
    // The total in the closing event must equal the number of cancelled tests counted line by line
    // above.
    EXPECT_EQ(last["cancelled"], cancelled);
    EXPECT_EQ(last["passed"], 0);
    EXPECT_EQ(last["report_lost"], "standard output: No space left on device");
}

}  // namespace
