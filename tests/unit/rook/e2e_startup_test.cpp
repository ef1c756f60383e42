// rook.exe as a whole: the start-up trampoline, the cases where it must not hand
// off, and the command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_startup_fixture.hpp"
#include "rook_sandbox.hpp"
#include "support/support.hpp"

namespace {

using namespace rook_test;
using support::contains;

TEST(Trampoline, ForwardsTheInvocationToACopy) {
    const rook_test::Sandbox sandbox;
    const fs::path copy = sandbox.stage_copy();
    sandbox.write_manifest_for(copy.parent_path());
    const process::RunResult result = rook_test::run_or_fail(sandbox.rook({"whoami"}));
    // The marker goes to standard error, so the output of the command itself stays free of it.
    EXPECT_TRUE(contains(result.standard_error, "HANDOFF: trampoline -> " + copy.string()))
        << result.standard_error;
    EXPECT_FALSE(contains(result.standard_error, "trampoline exec failed"))
        << result.standard_error;
    // The copy is a real rook.exe, and whoami exits with 1 when it knows no session. Either code
    // shows that the command ran to its end.
    EXPECT_TRUE(result.exit_code == 0 || result.exit_code == 1) << result.exit_code;
}

TEST_P(NoHandoff, ListRunsHereWithoutAWord) {
    const rook_test::Sandbox sandbox;
    GetParam().plant(sandbox);
    process::Command command = sandbox.rook({"list"});
    if (GetParam().from_home) {
        command.working_directory = sandbox.home();
    }
    const process::RunResult result = rook_test::run_or_fail(command);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 0) << result.standard_error;
    EXPECT_FALSE(contains(result.standard_error, "HANDOFF:")) << result.standard_error;
    EXPECT_FALSE(contains(result.standard_error, "trampoline")) << result.standard_error;
    EXPECT_TRUE(
        contains(result.standard_error, "No online listeners. Pass --all to include offline."))
        << result.standard_error;
}

INSTANTIATE_TEST_SUITE_P(
    Manifests, NoHandoff,
    testing::Values(
        PassThroughCase{"manifest_missing", [](const Sandbox&) {}},
        PassThroughCase{"manifest_not_json",
                        [](const Sandbox& sandbox) { sandbox.write_manifest("NOT JSON"); }},
        PassThroughCase{"bix_kettle_missing",
                        [](const Sandbox& sandbox) {
                            sandbox.write_manifest(
                                R"({"version":2,"plugins":{"other@mp":[{"installPath":"/x"}]}})");
                        }},
        PassThroughCase{"no_rook_exe",
                        [](const Sandbox& sandbox) {
                            fs::create_directories(sandbox.home() / "empty_install_dir");
                            sandbox.write_manifest_for(sandbox.home() / "empty_install_dir");
                        }},
        PassThroughCase{"same_binary",
                        [](const Sandbox& sandbox) {
                            sandbox.write_manifest_for(rook_test::rook_exe().parent_path());
                        }},
        // A rook.exe that a relative install path would find from the working directory.
        PassThroughCase{"relative_install_path",
                        [](const Sandbox& sandbox) {
                            sandbox.stage_copy();
                            sandbox.write_manifest_for("install");
                        },
                        true},
        PassThroughCase{"manifest_nests_too_deep",
                        [](const Sandbox& sandbox) {
                            sandbox.write_manifest(std::string(100000, '[') +
                                                   std::string(100000, ']'));
                        }}),
    [](const testing::TestParamInfo<PassThroughCase>& info) { return info.param.name; });

// One command line and its outcome. `expected` is only a part of the text, looked for on the
// stream that `on_stdout` selects.
struct CommandLineCase {
    const char* name;
    std::vector<std::string> args;
    int exit_code;
    bool on_stdout;
    const char* expected;
    friend void PrintTo(const CommandLineCase& c, std::ostream* out) { *out << c.name; }
};

class CommandLine : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, ParsesThenRunsOrRefuses) {
    const rook_test::Sandbox sandbox;
    const process::RunResult result = rook_test::run_or_fail(sandbox.rook(GetParam().args));
    // Both streams are added to the failure message, since text on the wrong stream is a likely
    // cause.
    EXPECT_EQ(result.exit_code, GetParam().exit_code)
        << "stdout: " << result.standard_output << " stderr: " << result.standard_error;
    const std::string& stream =
        GetParam().on_stdout ? result.standard_output : result.standard_error;
    EXPECT_TRUE(contains(stream, GetParam().expected))
        << "stdout: " << result.standard_output << " stderr: " << result.standard_error;
}

// Help and version exit with 0 and use standard output. Lines that cannot be parsed and invalid
// ids give 2; commands or options that are recognised but not offered give 1, as does whoami
// without a session. `deliver` is answered as `send`, so aliases are resolved before the refusal.
// The ids "..", "a/b" and "../up" are refused because an id becomes a directory name below the
// rookery, and these would lead elsewhere.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLine,
    testing::Values(
        CommandLineCase{"help", {"--help"}, 0, true, "Carrier rook messaging for Claude Code"},
        CommandLineCase{"version", {"--version"}, 0, true, "1.11.10"},
        CommandLineCase{"no_arguments", {}, 2, false, "Carrier rook messaging"},
        CommandLineCase{"unknown_command", {"fly"}, 2, false, "fly"},
        CommandLineCase{"missing_id", {"poll"}, 2, false, "ID"},
        CommandLineCase{"other_command", {"send", "someone"}, 1, false, "send is not available"},
        CommandLineCase{"alias", {"deliver", "someone"}, 1, false, "send is not available"},
        CommandLineCase{"other_live_command",
                        {"live", "revive", "x"},
                        1,
                        false,
                        "live revive is not available"},
        CommandLineCase{
            "unsupported_option", {"list", "--here"}, 1, false, "list --here is not available"},
        CommandLineCase{"poll_bad_id",
                        {"poll", "..", "--once", "--pulse-interval", "0"},
                        2,
                        false,
                        "invalid agent id"},
        CommandLineCase{"poll_slash_id",
                        {"poll", "a/b", "--pulse-interval", "0"},
                        2,
                        false,
                        "invalid agent id"},
        CommandLineCase{
            "live_start_bad_id", {"live", "start", "../up"}, 2, false, "invalid agent id"},
        CommandLineCase{
            "live_stop_nothing", {"live", "stop"}, 2, false, "give an agent id or --all"},
        CommandLineCase{"whoami_without_session", {"whoami"}, 1, false, "ROOK_SESSION_ID"}),
    [](const testing::TestParamInfo<CommandLineCase>& info) { return info.param.name; });

}  // namespace
