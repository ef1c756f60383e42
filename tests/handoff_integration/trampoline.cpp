// The trampoline: a manifest naming another copy of the program under test makes it
// hand the invocation over, unless the loop guard is set.
#include <filesystem>
#include <optional>
#include <source_location>
#include <string>
#include <utility>

#include "handoff_integration/case_registry.hpp"
#include "handoff_integration/child_run.hpp"
#include "handoff_integration/file_ops.hpp"
#include "handoff_integration/sandbox.hpp"
#include "harness/assertions.hpp"
#include "support/support.hpp"
#include "text/utf8.hpp"

namespace handoff_integration {
namespace {

// Members are released in reverse order: the install directory before the home.
struct StagedSandbox {
    tempdir::TempDir home;
    tempdir::TempDir install;
    // Lies inside `install`, so the file exists only as long as that directory does.
    std::filesystem::path copy;
};

// Passes the caller's line to each step, so that a failed setup points at the case that asked for
// it.
StagedSandbox stage_sandbox(std::source_location where = std::source_location::current()) {
    tempdir::TempDir home = make_home(std::nullopt, where);
    tempdir::TempDir install = make_temp_dir(where);
    std::filesystem::path copy = stage_binary(install.path(), where);
    // Comes after staging, so the manifest never names a directory that still lacks its
    // executable. make_home has already made the directory that the manifest goes into.
    write_file(manifest_path(home.path()), manifest_for(install.path()), where);
    return {std::move(home), std::move(install), std::move(copy)};
}

}  // namespace

INTEGRATION_CASE(trampoline_forwards_to_new_binary) {
    const StagedSandbox sandbox = stage_sandbox();
    process::Command command = sandbox_env(sandbox.home.path());
    command.arg("whoami");
    const process::RunResult run = run_child(command, "failed to run rook whoami");
    const std::string& err = run.standard_error;
    const std::string& out = run.standard_output;

    harness::assert_contains(
        err, "HANDOFF: trampoline ->",
        "expected 'HANDOFF: trampoline ->' marker proving exec happened; got stderr='" + err +
            "' stdout='" + out + "'");
    const std::string directory = text::lossy_utf8(sandbox.copy.parent_path().string());
    const std::string file_name = text::lossy_utf8(sandbox.copy.filename().string());
    if (!support::contains(err, file_name) && !support::contains(err, directory)) {
        harness::fail("HANDOFF marker should reference binary_b's path; got stderr='" + err + "'");
    }
    harness::assert_not_contains(err, "trampoline exec failed",
                                 "trampoline should succeed, stderr: " + err);
    harness::assert_not_contains(err, "trampoline spawn failed",
                                 "trampoline should succeed, stderr: " + err);
    if (run.exit_code != 0 && run.exit_code != 1) {
        harness::fail("exit code " + std::to_string(run.exit_code) + " unexpected; stderr: " + err +
                      "; stdout: " + out);
    }
}

INTEGRATION_CASE(trampoline_guard_breaks_infinite_loop) {
    // The same setup as in the forwarding case, so the guard variable is what must make the
    // difference here.
    const StagedSandbox sandbox = stage_sandbox();
    process::Command command = sandbox_env(sandbox.home.path());
    // sandbox_env has marked the guard as not inherited, so it has to be set afterwards, on the
    // finished command.
    command.set_env("BIX_TRAMPOLINE_GUARD", "1").arg("--help");
    const process::RunResult run = run_child(command, "failed to run rook --help");
    const std::string& err = run.standard_error;
    const std::string& out = run.standard_output;
    // The banner may come on either stream, so both are searched; the newline keeps text from
    // joining up across the border between them.
    const std::string both = out + "\n" + err;

    harness::assert_eq(run.exit_code, 0);
    harness::assert_contains(both, "Carrier rook messaging",
                             "expected help banner, got stdout='" + out + "' stderr='" + err + "'");
    harness::assert_not_contains(
        err, "HANDOFF: trampoline ->",
        "HANDOFF marker must not appear when guard is set, got stderr: " + err);
    // Broader than the check before it: any mention of a trampoline fails, including an error
    // about one. The narrower check goes first because its message says more.
    harness::assert_not_contains(err, "trampoline",
                                 "trampoline should be guarded, got stderr: " + err);
}

}  // namespace handoff_integration
