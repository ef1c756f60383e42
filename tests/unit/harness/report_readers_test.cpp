// The reports of whole runs as CI readers take them: the JUnit file valid against
// Jenkins' schema, its totals the same as its elements say and as the console
// counts; the JSON stream following the event grammar of libtest's converters.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "demo_process.hpp"
#include "report_readers.hpp"
#include "support/support.hpp"
#include "tempdir/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct WholeRun {
    const char* name;
    fs::path program;
    std::vector<std::string> args;
    int exit_code;
    readers::Counts junit;  // what the JUnit file counts
    std::size_t failed_events;  // failed test events in the JSON stream
    std::size_t ignored_events;
    const char* last_event;  // the suite's closing event

    friend void PrintTo(const WholeRun& param, std::ostream* out) { *out << param.name; }
};

class ReportsOfAWholeRun : public testing::TestWithParam<WholeRun> {
protected:
    void SetUp() override {
        auto created = tempdir::TempDir::create("harness-readers-");
        ASSERT_TRUE(created);
        dir_.emplace(std::move(created).value());
    }

    fs::path dir() const { return dir_->path(); }

    std::optional<tempdir::TempDir> dir_;
};

TEST_P(ReportsOfAWholeRun, ReadAsTheConsoleCountsAndKeepTheirReadersGrammar) {
    const WholeRun& param = GetParam();
    std::vector<std::string> args = param.args;
    args.insert(args.end(), {"--format", "json", "--logfile", (dir() / "report.xml").string()});
    auto run = demo::run(param.program, args);
    EXPECT_EQ(run.exit_code, param.exit_code) << run.err;
    std::ofstream(dir() / "stream.json") << run.out;

    auto schema = readers::junit_schema(dir() / "report.xml");
    if (schema.available) {
        EXPECT_TRUE(schema.accepted) << schema.said << support::read_file(dir() / "report.xml");
    }
    auto counted = readers::junit_counts(dir() / "report.xml");
    ASSERT_TRUE(counted) << support::read_file(dir() / "report.xml");
    EXPECT_EQ(*counted, param.junit) << support::read_file(dir() / "report.xml");

    auto stream = readers::libtest_stream(dir() / "stream.json");
    if (!stream.available) {
        GTEST_SKIP() << "python3 is needed to read the stream as a converter does";
    }
    ASSERT_TRUE(stream.accepted) << stream.said << run.out;
    json converted = json::parse(stream.said);
    EXPECT_EQ(converted["complete"], true) << run.out;
    EXPECT_EQ(converted["failures"], param.failed_events) << run.out;
    EXPECT_EQ(converted["skipped"], param.ignored_events) << run.out;
    for (const auto& [name, text] : converted["failure_stdout"].items()) {
        EXPECT_FALSE(text.get<std::string>().empty()) << name << " failed with no stdout";
    }
    auto lines = support::lines_of(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(json::parse(lines.back())["event"], param.last_event) << lines.back();
}

// Counts are tests, failures, errors, skipped; the console of the same runs says
// 4 passed, 5 failed, 3 ignored (all of the outcomes demo) and 1 passed, 1 ignored
// (two of its cases).
INSTANTIATE_TEST_SUITE_P(
    Runs, ReportsOfAWholeRun,
    testing::Values(
        WholeRun{"passing_and_ignored", demo::outcomes_demo,
                 {"--exact", "adds_numbers", "ignored_with_reason"}, 0, {2, 0, 0, 1}, 0, 1, "ok"},
        WholeRun{"failing", demo::outcomes_demo, {}, 101, {12, 5, 0, 3}, 5, 3, "failed"},
        // The program under test is missing: nothing runs, and every case to run is an
        // error of the run rather than a silent skip.
        WholeRun{"not_carried_out", demo::program_demo, {}, 3, {12, 0, 9, 3}, 9, 3, "failed"},
        WholeRun{"program_missing", demo::program_demo,
                 {"--program", "/missing/rook.exe", "--exact", "adds_numbers"}, 3, {1, 0, 1, 0},
                 1, 0, "failed"}),
    [](const auto& info) { return info.param.name; });

struct BrokenStream {
    const char* name;
    const char* events;  // after the suite's start
    const char* complaint;

    friend void PrintTo(const BrokenStream& param, std::ostream* out) { *out << param.name; }
};

class TheStreamReplica : public testing::TestWithParam<BrokenStream> {};

// The replica refuses what a converter of libtest's stream stops at, so that the
// runs above prove something.
TEST_P(TheStreamReplica, RefusesWhatConvertersRefuse) {
    auto created = tempdir::TempDir::create("harness-stream-");
    ASSERT_TRUE(created);
    const fs::path file = created->path() / "stream.json";
    std::ofstream(file) << "{\"type\":\"suite\",\"event\":\"started\",\"test_count\":1}\n"
                        << GetParam().events
                        << "{\"type\":\"suite\",\"event\":\"failed\",\"passed\":0,\"failed\":1}\n";
    auto verdict = readers::libtest_stream(file);
    if (!verdict.available) {
        GTEST_SKIP() << "python3 is needed to read the stream";
    }
    EXPECT_FALSE(verdict.accepted) << verdict.said;
    EXPECT_TRUE(support::contains(verdict.said, GetParam().complaint)) << verdict.said;
}

INSTANTIATE_TEST_SUITE_P(
    Streams, TheStreamReplica,
    testing::Values(
        BrokenStream{"ignored_without_start", R"({"type":"test","event":"ignored","name":"a"})"
                                              "\n",
                     "a ended (ignored) without having started"},
        BrokenStream{"event_of_its_own",
                     R"({"type":"test","event":"started","name":"a"})"
                     "\n"
                     R"({"type":"test","event":"cancelled","name":"a"})"
                     "\n",
                     "neither a suite nor a test event"},
        BrokenStream{"suite_ends_with_a_case_open",
                     R"({"type":"test","event":"started","name":"a"})"
                     "\n",
                     "the suite ended with tests still open"},
        BrokenStream{"output_that_is_no_text",
                     R"({"type":"test","event":"started","name":"a"})"
                     "\n"
                     R"({"type":"test","event":"failed","name":"a","stdout":["x"]})"
                     "\n",
                     "stdout is not a text"}),
    [](const auto& info) { return info.param.name; });

TEST(ARunNotCarriedOut, SaysWhyInEveryReportAskedFor) {
    auto created = tempdir::TempDir::create("harness-unrun-");
    ASSERT_TRUE(created);
    const fs::path junit_file = created->path() / "r.xml";
    const fs::path json_file = created->path() / "r.json";
    // As the system makes it absolute: on Windows, on the current drive.
    const std::string missing = fs::absolute("/missing/rook.exe").lexically_normal().string();
    const std::string why = "the program under test " + missing +
                            " (from --program) cannot be run: No such file "
                            "or directory";

    auto junit_run = demo::run(
        demo::program_demo, {"--program", "/missing/rook.exe", "--logfile", junit_file.string()});
    EXPECT_EQ(junit_run.exit_code, 3);
    EXPECT_TRUE(support::contains(junit_run.err, "error: " + why + "\n")) << junit_run.err;
    EXPECT_TRUE(support::contains(junit_run.out, "the run could not be carried out: " + why))
        << junit_run.out;
    const std::string document = support::read_file(junit_file);
    EXPECT_TRUE(support::contains(
        document, "<property name=\"run\" value=\"the run could not be carried out: " + why))
        << document;
    EXPECT_TRUE(support::contains(
        document, "<error type=\"cancelled\" message=\"cancelled: not run: the run could not be "
                  "carried out\"/>"))
        << document;

    auto json_run = demo::run(demo::program_demo, {"--program", "/missing/rook.exe", "--logfile",
                                                   json_file.string(), "--logfile-format", "json"});
    EXPECT_EQ(json_run.exit_code, 3);
    auto lines = support::lines_of(support::read_file(json_file));
    ASSERT_FALSE(lines.empty());
    json last = json::parse(lines.back());
    EXPECT_EQ(last["type"], "suite");
    EXPECT_EQ(last["event"], "failed");
    EXPECT_EQ(last["message"], "the run could not be carried out: " + why);
}

TEST(AnEmptyProgramVariable, IsAUsageErrorNamingIt) {
    auto run = demo::run(demo::program_demo, {}, {{"HARNESS_DEMO_ROOK_EXE", ""}});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_TRUE(support::contains(run.err, "HARNESS_DEMO_ROOK_EXE is set but empty")) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
}

}  // namespace
