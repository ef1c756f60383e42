/*
 * Checks the homes and install directories that cases run the program in. make_home writes
 * settings_text and the list of live ids, and a manifest only when given one; manifest_for makes
 * such a manifest, stage_binary copies the program into an install directory, and sandbox_env
 * makes a command that points at the home. Texts are compared byte for byte where their exact form
 * counts, and read back through a JSON parser where escaping does. The directories belong to
 * TempDir objects and are removed with them.
 */
#include "handoff_integration/sandbox.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "handoff/handoff.hpp"
#include "handoff_integration/file_ops.hpp"
#include "handoff_integration/program_under_test.hpp"
#include "harness/assertions.hpp"
#include "harness/case_context.hpp"
#include "harness/case_sandboxes.hpp"
#include "support/support.hpp"

namespace handoff_integration {
namespace {

namespace fs = std::filesystem;
using support::entries_of;
using support::read_file;

TEST(MakeHome, WithoutManifestWritesSettingsAndLiveIdsOnly) {
    const tempdir::TempDir home = make_home();
    EXPECT_EQ(entries_of(home.path()), (std::set<std::string>{".claude"}));
    EXPECT_EQ(entries_of(home.path() / ".claude"),
              (std::set<std::string>{"plugins", "settings.json", "LIVE_AGENT_IDS.json"}));
    // The plugins directory is there even without a manifest, but it stays empty.
    EXPECT_TRUE(entries_of(home.path() / ".claude" / "plugins").empty());
    EXPECT_EQ(read_file(home.path() / ".claude" / "settings.json"),
              settings_text(program_under_test()));
    const std::string ids = read_file(home.path() / ".claude" / "LIVE_AGENT_IDS.json");
    EXPECT_EQ(ids, R"({"ids":[],"last_used":""})");
    // The listing expected in the TrackSandbox test below names the same 25 bytes, so a change of
    // this text has to change both.
    EXPECT_EQ(ids.size(), 25u);
}

TEST(MakeHome, WritesTheManifestVerbatim) {
    // The text is not JSON on purpose: make_home must write it as given, without parsing or
    // mending it.
    const tempdir::TempDir home = make_home("NOT JSON");
    EXPECT_EQ(read_file(manifest_path(home.path())), "NOT JSON");
    EXPECT_EQ(entries_of(home.path() / ".claude" / "plugins"),
              (std::set<std::string>{"installed_plugins.json"}));
}

TEST(MakeHome, IsRemovedWithItsOwner) {
    fs::path path;
    {
        const tempdir::TempDir home = make_home("{}");
        // Copied out of the inner scope, because home is gone by the time the path is checked.
        path = home.path();
        ASSERT_TRUE(fs::exists(path / ".claude" / "plugins" / "installed_plugins.json"));
    }
    EXPECT_FALSE(fs::exists(path));
}

// The homes and directories a case makes are told to it, listed as it lets go of
// them, and still removed.
TEST(TrackSandbox, TheCaseHearsWhatItsSandboxesHeldWhenItLetGo) {
    harness::CaseContext context;
    // The fixtures report to the context's sandboxes, so this has to be set, and the context
    // installed, before the first directory is made.
    context.sandboxes = std::make_shared<harness::CaseSandboxes>();
    const harness::ScopedCaseContext installed(context);
    fs::path home_path;
    fs::path dir_path;
    {
        const tempdir::TempDir home = make_home();
        // Made after the home and so destroyed before it, which is why the listing below starts
        // with the directory and not with the home.
        const tempdir::TempDir dir = make_temp_dir();
        home_path = home.path();
        dir_path = dir.path();
    }
    EXPECT_FALSE(fs::exists(home_path));
    EXPECT_FALSE(fs::exists(dir_path));
    // Called after both directories are gone, so the text can only come from what was listed as
    // each was let go.
    const std::string held = context.sandboxes->settle(true, "a_case");
    // The comparison stops after the first file's size, since the rest depends on the path of the
    // program under test.
    EXPECT_EQ(held.rfind("sandbox directory " + dir_path.string() +
                             ", as the case let go of it:\n  (empty)\n"
                             "sandbox home " + home_path.string() +
                             ", as the case let go of it:\n  .claude/ directory\n"
                             "  .claude/LIVE_AGENT_IDS.json file, 25 bytes: ",
                         0),
              0u)
        << held;
}

TEST(SettingsText, IsByteExactForAnOrdinaryPath) {
    EXPECT_EQ(
        settings_text("/opt/rook/rook.exe"),
        R"({"env":{"ROOK":"/opt/rook/rook.exe","LIVE":"/opt/rook/rook.exe live"},"hooks":{}})");
}

// The path appears in both ROOK and LIVE, and the backslashes must be replaced in each.
TEST(SettingsText, WritesBackslashesAsForwardSlashesBothTimes) {
    EXPECT_EQ(settings_text(R"(C:\tools\rook.exe)"),
              R"({"env":{"ROOK":"C:/tools/rook.exe","LIVE":"C:/tools/rook.exe live"},"hooks":{}})");
}

TEST(SettingsText, OddPathsRoundTripThroughAJsonReader) {
    // Holds what JSON has to escape: quotes, a tab and the control character 1. Its one backslash
    // becomes a slash and needs no escape.
    const std::string odd = "/tmp/a \"quoted\"\tdir\x01\\bin/rook.exe";
    std::string slashed = odd;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    const auto settings = nlohmann::json::parse(settings_text(odd));
    EXPECT_EQ(settings["env"]["ROOK"], slashed);
    EXPECT_EQ(settings["env"]["LIVE"], slashed + " live");
    EXPECT_EQ(settings["hooks"], nlohmann::json::object());
}

// The fixed text on either side of the install path. A manifest is this head, the escaped path and
// the tail, with nothing between them.
constexpr std::string_view manifest_head =
    R"({"version":2,"plugins":{"bix@kettle":[{"installPath":")";
constexpr std::string_view manifest_tail = R"(","version":"test-bin-b","scope":"user"}]}})";

TEST(ManifestFor, InsertsAForwardSlashPathUnchanged) {
    EXPECT_EQ(manifest_head.size(), 54u);
    EXPECT_EQ(manifest_tail.size(), 43u);
    EXPECT_EQ(manifest_for("/tmp/rook-x/install"),
              std::string(manifest_head) + "/tmp/rook-x/install" + std::string(manifest_tail));
}

// Unlike settings_text, the manifest keeps backslashes: the three in this path are written as six
// and read back as three.
TEST(ManifestFor, DoublesEveryBackslash) {
    const std::string manifest = manifest_for(R"(C:\Users\me\install)");
    EXPECT_EQ(manifest, std::string(manifest_head) + R"(C:\\Users\\me\\install)" +
                            std::string(manifest_tail));
    EXPECT_EQ(handoff::extract_install_path(nlohmann::json::parse(manifest)),
              std::optional<std::string_view>(R"(C:\Users\me\install)"));
}

// One path to put into a manifest and the text that must come back when the manifest is parsed.
struct OddPath {
    const char* name;
    std::string path;
    std::string decoded;  // invalid UTF-8 comes back replaced

    friend void PrintTo(const OddPath& param, std::ostream* out) { *out << param.name; }
};

class ManifestForOddPath : public ::testing::TestWithParam<OddPath> {};

TEST_P(ManifestForOddPath, RoundTripsThroughExtractInstallPath) {
    const auto manifest = nlohmann::json::parse(manifest_for(GetParam().path));
    // The path goes through the escaping of manifest_for and the parser, then through the lookup
    // that handoff itself has.
    EXPECT_EQ(handoff::extract_install_path(manifest),
              std::optional<std::string_view>(GetParam().decoded));
    // Read from behind the path, so it shows that the path did not end its string early or swallow
    // the tail.
    EXPECT_EQ(manifest["plugins"]["bix@kettle"][0]["scope"], "user");
}

// In the last row a backslash stands before a quote and another at the very end. Left unescaped,
// the final one would escape the quote that closes the JSON string.
INSTANTIATE_TEST_SUITE_P(
    Paths, ManifestForOddPath,
    ::testing::Values(
        OddPath{"double_quotes", "/tmp/say \"hi\"/x", "/tmp/say \"hi\"/x"},
        OddPath{"control_characters", "/tmp/line\nbreak\ttab\x1f", "/tmp/line\nbreak\ttab\x1f"},
        OddPath{"escaped_quote_and_trailing_backslash", "/tmp/\\\"mixed\\", "/tmp/\\\"mixed\\"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StageBinary, LeavesExactlyOneIdenticalCopy) {
    const tempdir::TempDir source = make_temp_dir();
    const fs::path program = source.path() / "rook.exe";
    // The NUL is added as a string of length one, since a literal would be cut at it. With it and
    // the byte 0xff, a copy that treats the program as text would not come out identical.
    const std::string bytes = std::string("#!/bin/sh\nexit 0\n") + std::string(1, '\0') + "\xff";
    write_file(program, bytes);
    fs::permissions(program, fs::perms::owner_all);
    // A directory apart from the source, so that the listing below shows only what stage_binary
    // put there.
    const tempdir::TempDir install = make_temp_dir();

    const fs::path copy = stage_binary(program, install.path());

    EXPECT_EQ(copy, install.path() / "rook.exe");
    EXPECT_EQ(entries_of(install.path()), (std::set<std::string>{"rook.exe"}));
    EXPECT_EQ(read_file(copy), bytes);
}

TEST(StageBinary, ReplacesAnEarlierCopy) {
    const tempdir::TempDir source = make_temp_dir();
    const fs::path program = source.path() / "rook.exe";
    write_file(program, "new");
    const tempdir::TempDir install = make_temp_dir();
    // The old copy is longer: writing "new" over it without truncating would leave "new and
    // longer".
    write_file(install.path() / "rook.exe", "old and longer");

    EXPECT_EQ(read_file(stage_binary(program, install.path())), "new");
}

TEST(StageBinary, FailsWithTheCaseMessageWhenTheCopyFails) {
    const tempdir::TempDir install = make_temp_dir();
    try {
        stage_binary("/nonexistent/rook.exe", install.path());
        // Reached only if stage_binary did not throw.
        FAIL() << "expected an assertion failure";
    } catch (const harness::AssertionFailure& failure) {
        EXPECT_EQ(std::string(failure.what()).rfind("failed to copy test binary: ", 0), 0u)
            << failure.what();
    }
}

TEST(SandboxEnv, PointsTheChildAtTheHomeBeforeBixExists) {
    const tempdir::TempDir home = make_home();
    const process::Command command = sandbox_env(home.path());

    EXPECT_EQ(command.program, program_under_test());
    EXPECT_TRUE(command.args.empty());
    // With no limit of its own, a command run through run_child falls under the context's run
    // timeout.
    EXPECT_FALSE(command.time_limit.has_value());
    using Variable = std::pair<std::string, std::string>;
    // Compared as a vector, so the order of the variables counts, and no others may be set.
    EXPECT_EQ(command.env, (std::vector<Variable>{{"HOME", home.path().string()},
                                                  {"USERPROFILE", home.path().string()},
                                                  {"BIX_HOME", (home.path() / ".bix").string()}}));
    // BIX_HOME only names the directory; sandbox_env must not create it.
    EXPECT_FALSE(fs::exists(home.path() / ".bix"));
}

}  // namespace
}  // namespace handoff_integration
