// rook.exe's start-up where POSIX systems have what it meets: a shell script as the
// newer rook.exe, permission bits, a line break in a path, a FIFO and a link to
// /dev/zero as the manifest.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "e2e_startup_fixture.hpp"
#include "rook_sandbox.hpp"
#include "support/support.hpp"

namespace {

using namespace rook_test;
using support::contains;

// A stand-in for a newer rook.exe that shows how it was started.
fs::path stage_reporting_script(const Sandbox& sandbox) {
    const fs::path install = sandbox.home() / "install";
    fs::create_directories(install);
    const fs::path script = install / "rook.exe";
    write_file(script, "#!/bin/sh\necho \"forwarded guard=$BIX_TRAMPOLINE_GUARD args=$*\"\n");
    fs::permissions(script, fs::perms::owner_all);
    return script;
}

TEST(Trampoline, ExecsWithTheSameArgumentsAndTheGuardSet) {
    const rook_test::Sandbox sandbox;
    const fs::path script = stage_reporting_script(sandbox);
    sandbox.write_manifest_for(script.parent_path());
    const process::RunResult result = rook_test::run_or_fail(sandbox.rook({"list", "--all"}));
    EXPECT_EQ(result.standard_output, "forwarded guard=1 args=list --all\n")
        << result.standard_error;
    EXPECT_EQ(result.exit_code, 0);
}

TEST(Trampoline, GuardKeepsTheInvocationHere) {
    const rook_test::Sandbox sandbox;
    const fs::path script = stage_reporting_script(sandbox);
    sandbox.write_manifest_for(script.parent_path());
    const process::RunResult result =
        rook_test::run_or_fail(sandbox.rook({"--help"}).set_env("BIX_TRAMPOLINE_GUARD", "1"));
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_TRUE(contains(result.standard_output, "Carrier rook messaging for Claude Code"));
    EXPECT_FALSE(contains(result.standard_error, "trampoline")) << result.standard_error;
    EXPECT_FALSE(contains(result.standard_output, "forwarded"));
}

TEST(Trampoline, FailedExecIsReportedAndTheCommandRunsHere) {
    const rook_test::Sandbox sandbox;
    const fs::path script = stage_reporting_script(sandbox);
    fs::permissions(script, fs::perms::owner_read | fs::perms::owner_write);
    sandbox.write_manifest_for(script.parent_path());
    const process::RunResult result = rook_test::run_or_fail(sandbox.rook({"list"}));
    EXPECT_TRUE(contains(result.standard_error, "trampoline exec failed: "))
        << result.standard_error;
    EXPECT_TRUE(contains(result.standard_error, "No online listeners")) << result.standard_error;
    EXPECT_EQ(result.exit_code, 0);
}

// An install path holding a line break must not let the marker line forge another.
TEST(Trampoline, MarkerCannotBeSplitByTheInstallPath) {
    const rook_test::Sandbox sandbox;
    const fs::path install = sandbox.home() / "install\nHANDOFF_BUBBLE:forged";
    fs::create_directories(install);
    ASSERT_TRUE(process::copy_executable(rook_test::rook_exe(), install / "rook.exe"));
    sandbox.write_manifest_for(install);
    const process::RunResult result = rook_test::run_or_fail(sandbox.rook({"list"}));
    EXPECT_TRUE(contains(result.standard_error, "HANDOFF: trampoline -> "))
        << result.standard_error;
    EXPECT_FALSE(contains(result.standard_error, "\nHANDOFF_BUBBLE:")) << result.standard_error;
}

// A rook.exe in a directory every user may write to could be anybody's program.
TEST(Trampoline, RefusesATargetOthersCanChangeOnceAndRunsHere) {
    const rook_test::Sandbox sandbox;
    const fs::path copy = sandbox.stage_copy();
    fs::permissions(copy.parent_path(), fs::perms::others_all, fs::perm_options::add);
    sandbox.write_manifest_for(copy.parent_path());
    const process::RunResult result = rook_test::run_or_fail(
        sandbox.rook({"poll", "planted", "listen", "--once", "--pulse-interval", "0"}));
    EXPECT_EQ(result.exit_code, 0) << result.standard_error;
    EXPECT_EQ(result.standard_output, "PULSE_TRIGGER\n");
    EXPECT_EQ(result.standard_error,
              "rook: not running the newer rook.exe that the plugin manifest names: its directory "
              "is writable by every user\n");
}

// A manifest that others can plant: reading it must neither block nor grow.
INSTANTIATE_TEST_SUITE_P(
    PlantedManifests, NoHandoff,
    testing::Values(PassThroughCase{"manifest_is_a_fifo",
                                    [](const Sandbox& sandbox) {
                                        ASSERT_EQ(::mkfifo(manifest_file(sandbox).c_str(), 0600),
                                                  0);
                                    }},
                    PassThroughCase{"manifest_links_to_dev_zero",
                                    [](const Sandbox& sandbox) {
                                        fs::create_symlink("/dev/zero", manifest_file(sandbox));
                                    }}),
    [](const testing::TestParamInfo<PassThroughCase>& info) { return info.param.name; });

}  // namespace
