// A run that hands nothing off runs its command: under every manifest that offers
// no newer executable, `list` gives its no-listeners hint and exits 0.
#include <filesystem>
#include <string>
#include <string_view>

#include "handoff_integration/case_registry.hpp"
#include "handoff_integration/child_run.hpp"
#include "handoff_integration/file_ops.hpp"
#include "handoff_integration/program_under_test.hpp"
#include "handoff_integration/sandbox.hpp"
#include "harness/assertions.hpp"

namespace handoff_contract {

using namespace handoff_integration;

namespace {

// own_directory matters only while text is empty; for a row that brings its own text nothing reads
// it.
struct ManifestRow {
    std::string_view what;
    std::string_view text;  // empty: manifest_for the row's install directory
    bool own_directory;     // otherwise an empty directory in the home
};

// The first two rows are written to the manifest as they stand. The last two leave text empty, so
// the loop builds their manifest and own_directory alone tells them apart.
constexpr ManifestRow offers_nothing[] = {
    {"malformed manifest", "NOT JSON", false},
    {"manifest without bix@kettle", R"({"version":2,"plugins":{"other@mp":[{"installPath":"/x"}]}})",
     false},
    {"installPath without rook.exe", "", false},
    {"installPath naming the program's own directory", "", true},
};

}  // namespace

INTEGRATION_CASE(pass_through_runs_command_when_manifest_offers_no_target) {
    for (const ManifestRow& row : offers_nothing) {
        // A home per row, so that a manifest written for one row cannot decide the outcome of the
        // next.
        const tempdir::TempDir home = make_home();
        std::string manifest(row.text);
        if (manifest.empty()) {
            std::filesystem::path install = home.path() / "empty_install_dir";
            if (row.own_directory) {
                // Here the manifest does lead to a program, but to the one already running, so
                // there is nothing to hand over to.
                install = program_under_test().parent_path();
            } else {
                // The directory has to exist: the row is about a missing rook.exe, not about an
                // install path that leads nowhere.
                make_directories(install);
            }
            manifest = manifest_for(install);
        }
        write_file(manifest_path(home.path()), manifest);

        process::Command command = sandbox_env(home.path());
        command.arg("list");
        const process::RunResult run = run_child(command, "failed to run rook list");
        // All rows share one case, so both messages carry the row's name to tell which manifest
        // failed.
        const std::string context = " (" + std::string(row.what) + "); exit=" +
                                    std::to_string(run.exit_code) + " stderr='" +
                                    run.standard_error + "'";
        harness::assert_contains(
            run.standard_error, "No online listeners. Pass --all to include offline.",
            "a pass-through run must run its command: expected the list hint" + context);
        harness::assert_eq(run.exit_code, 0, "the passed-through list must exit 0" + context);
    }
}

}  // namespace handoff_contract
