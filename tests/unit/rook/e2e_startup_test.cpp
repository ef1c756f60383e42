// rook.exe as a whole: the start-up trampoline, the cases where it must not hand
// off, and the command line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "rook_sandbox.hpp"
#include "support/support.hpp"

namespace {

namespace fs = std::filesystem;

using support::contains;

// A stand-in for a newer rook.exe that shows how it was started.
fs::path stage_reporting_script(const rook_test::Sandbox& sandbox) {
    // The file is called rook.exe so that a manifest naming this directory leads to it. Writing
    // that manifest is left to the caller, as one test needs the script without an absolute path
    // to it.
    const fs::path install = sandbox.home() / "install";
    fs::create_directories(install);
    const fs::path script = install / "rook.exe";
    // Started as `list --all` with the guard set to 1, it prints "forwarded guard=1 args=list
    // --all".
    rook_test::write_file(script,
                          "#!/bin/sh\necho \"forwarded guard=$BIX_TRAMPOLINE_GUARD args=$*\"\n");
    fs::permissions(script, fs::perms::owner_all);
    return script;
}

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

TEST(Trampoline, ExecsWithTheSameArgumentsAndTheGuardSet) {
    const rook_test::Sandbox sandbox;
    const fs::path script = stage_reporting_script(sandbox);
    sandbox.write_manifest_for(script.parent_path());
    const process::RunResult result = rook_test::run_or_fail(sandbox.rook({"list", "--all"}));
    // The whole output is compared: the arguments must arrive unchanged, and the guard must be set
    // so that the new program does not hand off again.
    EXPECT_EQ(result.standard_output, "forwarded guard=1 args=list --all\n")
        << result.standard_error;
    EXPECT_EQ(result.exit_code, 0);
}

TEST(Trampoline, GuardKeepsTheInvocationHere) {
    const rook_test::Sandbox sandbox;
    const fs::path script = stage_reporting_script(sandbox);
    sandbox.write_manifest_for(script.parent_path());
    // The manifest does name a runnable target, so only the guard can keep the command here.
    const process::RunResult result =
        rook_test::run_or_fail(sandbox.rook({"--help"}).set_env("BIX_TRAMPOLINE_GUARD", "1"));
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_TRUE(contains(result.standard_output, "Carrier rook messaging for Claude Code"));
    EXPECT_FALSE(contains(result.standard_error, "trampoline")) << result.standard_error;
    // The word that the script would have printed had it been started.
    EXPECT_FALSE(contains(result.standard_output, "forwarded"));
}

TEST(Trampoline, FailedExecIsReportedAndTheCommandRunsHere) {
    const rook_test::Sandbox sandbox;
    const fs::path script = stage_reporting_script(sandbox);
    // Without the execute bit the file can be found but not started, which takes the run past the
    // target lookup and into a failing exec.
    fs::permissions(script, fs::perms::owner_read | fs::perms::owner_write);
    sandbox.write_manifest_for(script.parent_path());
    const process::RunResult result = rook_test::run_or_fail(sandbox.rook({"list"}));
    EXPECT_TRUE(contains(result.standard_error, "trampoline exec failed: "))
        << result.standard_error;
    // The answer of `list` in an empty rookery: after the failed exec the same process goes on
    // with the command, and the exit code does not show the failure.
    EXPECT_TRUE(contains(result.standard_error, "No online listeners")) << result.standard_error;
    EXPECT_EQ(result.exit_code, 0);
}

// An install path holding a line break must not let the marker line forge another.
TEST(Trampoline, MarkerCannotBeSplitByTheInstallPath) {
    const rook_test::Sandbox sandbox;
    // The part after the line break looks just like the marker of a poll that defers as a handoff
    // child.
    const fs::path install = sandbox.home() / "install\nHANDOFF_BUBBLE:forged";
    fs::create_directories(install);
    // A real copy is needed here, as the marker line is only of interest when a handoff takes
    // place.
    ASSERT_TRUE(process::copy_executable(rook_test::rook_exe(), install / "rook.exe"));
    sandbox.write_manifest_for(install);
    const process::RunResult result = rook_test::run_or_fail(sandbox.rook({"list"}));
    EXPECT_TRUE(contains(result.standard_error, "HANDOFF: trampoline -> "))
        << result.standard_error;
    // The forged text may appear inside the marker line, but it must not start a line of its own.
    EXPECT_FALSE(contains(result.standard_error, "\nHANDOFF_BUBBLE:")) << result.standard_error;
}

// A rook.exe in a directory every user may write to could be anybody's program.
TEST(Trampoline, RefusesATargetOthersCanChangeOnceAndRunsHere) {
    const rook_test::Sandbox sandbox;
    const fs::path copy = sandbox.stage_copy();
    // Added to the existing bits, so the owner can still run the copy; only the write access for
    // others makes it unfit.
    fs::permissions(copy.parent_path(), fs::perms::others_all, fs::perm_options::add);
    sandbox.write_manifest_for(copy.parent_path());
    // `poll` can hand off twice, first in the start-up trampoline and then by relaying, so it is
    // the command that would show the refusal being printed more than once. A pulse interval of 0
    // ends it without a wait.
    const process::RunResult result = rook_test::run_or_fail(
        sandbox.rook({"poll", "planted", "listen", "--once", "--pulse-interval", "0"}));
    EXPECT_EQ(result.exit_code, 0) << result.standard_error;
    EXPECT_EQ(result.standard_output, "PULSE_TRIGGER\n");
    // Equality, not a search: a second copy of the warning would fail here.
    EXPECT_EQ(result.standard_error,
              "rook: not running the newer rook.exe that the plugin manifest names: its directory "
              "is writable by every user\n");
}

// The states of the plugin manifest that must not lead to a handoff. The test's switch builds each
// of them in the sandbox.
enum class Manifest {
    missing,
    not_json,
    other_plugin,
    empty_install_dir,
    own_directory,
    relative,
    fifo,
    endless,
    too_deep
};

struct PassThroughCase {
    const char* name;
    Manifest manifest;
    friend void PrintTo(const PassThroughCase& c, std::ostream* out) { *out << c.name; }
};

class NoHandoff : public testing::TestWithParam<PassThroughCase> {};

// Each case runs `list` with a different manifest and expects the plain answer of this program,
// with no handoff marker and no complaint about the trampoline.
TEST_P(NoHandoff, ListRunsHereWithoutAWord) {
    const rook_test::Sandbox sandbox;
    switch (GetParam().manifest) {
        case Manifest::missing:
            break;
        case Manifest::not_json:
            sandbox.write_manifest("NOT JSON");
            break;
        // Well-formed, but the only plugin listed is a different one.
        case Manifest::other_plugin:
            sandbox.write_manifest(
                R"({"version":2,"plugins":{"other@mp":[{"installPath":"/x"}]}})");
            break;
        // The directory exists but holds no rook.exe.
        case Manifest::empty_install_dir:
            fs::create_directories(sandbox.home() / "empty_install_dir");
            sandbox.write_manifest_for(sandbox.home() / "empty_install_dir");
            break;
        // The target is the running program itself, so a handoff would gain nothing.
        case Manifest::own_directory:
            sandbox.write_manifest_for(rook_test::rook_exe().parent_path());
            break;
        case Manifest::relative:
            sandbox.write_manifest_for("install");
            break;
        // A manifest that others can plant: reading it must neither block nor grow.
        case Manifest::fifo:
            // Opening a FIFO for reading normally blocks until a writer comes, and here none does;
            // a plain open would hang until the time limit.
            ASSERT_EQ(::mkfifo(rook_test::manifest_file(sandbox).c_str(), 0600), 0);
            break;
        case Manifest::endless:
            // /dev/zero never reaches an end of file, so reading up to the end would use ever more
            // memory.
            fs::create_symlink("/dev/zero", rook_test::manifest_file(sandbox));
            break;
        case Manifest::too_deep:
            // 100000 arrays nested in each other: a parser or destructor that recurses once per
            // level could run out of stack.
            sandbox.write_manifest(std::string(100000, '[') + std::string(100000, ']'));
            break;
    }
    process::Command command = sandbox.rook({"list"});
    // A relative path is harmless unless something lies there, so this case puts a script at
    // install/rook.exe below the home directory and starts rook.exe from that directory.
    if (GetParam().manifest == Manifest::relative) {
        // A rook.exe that a relative install path would find from the working directory.
        stage_reporting_script(sandbox);
        command.program = "/bin/sh";
        // With `sh -c`, the first word after the script is $0 and the next is $1: here the home
        // directory and the rook.exe under test. `exec` replaces the shell, so the exit code seen
        // is that of rook.exe.
        command.args = {"-c", "cd \"$0\" && exec \"$1\" list", sandbox.home().string(),
                        rook_test::rook_exe().string()};
    }
    const process::RunResult result = rook_test::run_or_fail(command);
    // The check that matters for the FIFO and /dev/zero, where a faulty read shows up as a run
    // that does not end.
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
    testing::Values(PassThroughCase{"manifest_missing", Manifest::missing},
                    PassThroughCase{"manifest_not_json", Manifest::not_json},
                    PassThroughCase{"bix_kettle_missing", Manifest::other_plugin},
                    PassThroughCase{"no_rook_exe", Manifest::empty_install_dir},
                    PassThroughCase{"same_binary", Manifest::own_directory},
                    PassThroughCase{"relative_install_path", Manifest::relative},
                    PassThroughCase{"manifest_is_a_fifo", Manifest::fifo},
                    PassThroughCase{"manifest_links_to_dev_zero", Manifest::endless},
                    PassThroughCase{"manifest_nests_too_deep", Manifest::too_deep}),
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
