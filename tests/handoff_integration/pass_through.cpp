// No handoff: with a manifest that is missing, not JSON, without the plugin's
// entry, naming a directory without rook.exe, or naming the program's own
// directory, `list` runs in place and says nothing of a trampoline.
#include <filesystem>
#include <initializer_list>
#include <source_location>
#include <string>
#include <string_view>

#include "handoff_integration/case_registry.hpp"
#include "handoff_integration/child_run.hpp"
#include "handoff_integration/file_ops.hpp"
#include "handoff_integration/program_under_test.hpp"
#include "handoff_integration/sandbox.hpp"
#include "harness/assertions.hpp"
#include "support/support.hpp"
#include "text/debug_repr.hpp"

namespace handoff_integration {
namespace {

namespace fs = std::filesystem;

// One expectation about standard error. With `expected` false the marker must be absent, so one
// list can mix forbidden markers with a hint that has to appear.
struct StderrCheck {
    std::string_view marker;
    bool expected;             // whether standard error must contain the marker
    std::string_view message;  // standard error follows it
};

// Runs `list` in `home` and requires exit code 0 before it looks at the text. The checks run in
// the order given and the first one that does not hold ends the case, so put the most telling one
// first. `where` defaults to the caller's line, which a failure then names instead of this helper.
void run_list_and_check(const fs::path& home, std::initializer_list<StderrCheck> checks,
                        std::source_location where = std::source_location::current()) {
    process::Command command = sandbox_env(home);
    command.arg("list");
    const process::RunResult run = run_child(command, "failed to run rook list", where);
    harness::assert_eq(run.exit_code, 0, {}, where);
    for (const StderrCheck& check : checks) {
        // One comparison covers both directions: a marker found but not expected fails, and so
        // does one expected but not found.
        if (support::contains(run.standard_error, check.marker) != check.expected) {
            harness::fail(std::string(check.message) + run.standard_error, where);
        }
    }
}

// Needs a home from make_home, which has already created the `.claude/plugins` directory the
// manifest goes into.
void write_manifest_naming(const fs::path& home, const fs::path& install_dir,
                           std::source_location where = std::source_location::current()) {
    write_file(manifest_path(home), manifest_for(install_dir), where);
}

}  // namespace

// make_home without an argument writes no manifest at all. The third check shows that `list`
// really ran to its usual answer for an empty home, not merely that it kept quiet.
INTEGRATION_CASE(handoff_none_when_manifest_missing_passes_through) {
    const tempdir::TempDir home = make_home();
    run_list_and_check(
        home.path(),
        {{"trampoline", false, "no trampoline output expected with missing manifest, got: "},
         {"HANDOFF:", false, "no HANDOFF marker expected with missing manifest, got: "},
         {"No online listeners. Pass --all to include offline.", true,
          "expected LIST-05 hint in stderr, got: "}});
}

INTEGRATION_CASE(handoff_none_when_manifest_malformed_passes_through) {
    const tempdir::TempDir home = make_home("NOT JSON");
    run_list_and_check(
        home.path(),
        {{"trampoline", false, "malformed manifest must not produce trampoline output, got: "},
         {"HANDOFF:", false, "no HANDOFF marker expected with malformed manifest, got: "}});
}

// The manifest is well-formed JSON with a plugin record, but under the key "other@mp", so only the
// lookup of "bix@kettle" can come up empty.
INTEGRATION_CASE(handoff_none_when_bix_kettle_missing) {
    const tempdir::TempDir home =
        make_home(R"({"version":2,"plugins":{"other@mp":[{"installPath":"/x"}]}})");
    run_list_and_check(
        home.path(),
        {{"HANDOFF:", false, "no HANDOFF marker expected with missing bix@kettle, got: "}});
}

INTEGRATION_CASE(handoff_none_when_installpath_has_no_binary) {
    const tempdir::TempDir home = make_home();
    const fs::path install_dir = home.path() / "empty_install_dir";
    // The directory has to exist, so that the absent rook.exe is the one thing that rules out a
    // handoff.
    make_directories(install_dir);
    write_manifest_naming(home.path(), install_dir);
    run_list_and_check(home.path(),
                       {{"HANDOFF:", false,
                         "no HANDOFF marker expected when installPath has no rook.exe, got: "}});
}

INTEGRATION_CASE(handoff_none_when_installpath_points_to_same_binary) {
    const tempdir::TempDir home = make_home();
    const fs::path program = program_under_test();
    // A bare name such as "rook.exe" has no parent path, and the manifest would then name an empty
    // install directory.
    if (!program.has_parent_path()) {
        harness::fail("the program under test has no parent directory: " + text::debug(program));
    }
    const fs::path install_dir = program.parent_path();
    // Without this check the case could pass for the wrong reason: a directory lacking rook.exe
    // gives no handoff either, as the case above shows.
    if (!path_exists(install_dir / "rook.exe")) {
        harness::fail("expected rook.exe in install_dir for this test");
    }
    write_manifest_naming(home.path(), install_dir);
    run_list_and_check(home.path(),
                       {{"HANDOFF: trampoline ->", false,
                         "HANDOFF marker must not appear when target == current_exe, got: "}});
}

}  // namespace handoff_integration
