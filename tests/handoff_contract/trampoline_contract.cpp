// What a trampoline hands over, seen from its target: the probe stands where the
// manifest points and records how it was started.
#include <filesystem>
#include <string>
#include <vector>

#include "handoff_contract/probe/probe_contract.hpp"
#include "handoff_contract/probe_record.hpp"
#include "handoff_contract/system_reach.hpp"
#include "handoff_integration/case_registry.hpp"
#include "handoff_integration/child_run.hpp"
#include "handoff_integration/file_ops.hpp"
#include "handoff_integration/program_under_test.hpp"
#include "handoff_integration/sandbox.hpp"
#include "harness/assertions.hpp"
#include "support/support.hpp"
#include "text/debug_repr.hpp"
#include "text/utf8.hpp"

namespace handoff_contract {

using namespace handoff_integration;
namespace fs = std::filesystem;

namespace {

// Members are released in reverse order: the install directory before the home.
struct ProbeSandbox {
    tempdir::TempDir home;
    tempdir::TempDir install;
};

// The manifest is written last because it quotes the path of the install directory, which must
// exist by then. `where` defaults to the position of the calling case and is handed to each
// helper, so they all receive the case's own location and not this function's.
ProbeSandbox probe_sandbox(std::source_location where = std::source_location::current()) {
    tempdir::TempDir home = make_home(std::nullopt, where);
    tempdir::TempDir install = stage_probe(where);
    write_file(manifest_path(home.path()), manifest_for(install.path()), where);
    return {std::move(home), std::move(install)};
}

std::string path_text(const fs::path& path) {
    return text::lossy_utf8(path.string());
}

// From "HANDOFF: trampoline ->" to the end of its line; empty without the marker.
std::string trampoline_marker_line(const std::string& err) {
    const std::string marker = "HANDOFF: trampoline ->";
    const std::size_t start = err.find(marker);
    if (start == std::string::npos) {
        // Callers get an empty string here, in which no path can be found, so a case that looks
        // for an unwanted path must first assert that the marker is present.
        return {};
    }
    // The length is the distance from the marker to the next newline: a marker at 10 and a newline
    // at 60 give 50 characters. If no newline follows, find returns npos, and npos - start still
    // exceeds what is left, so substr stops at the end of the text.
    return err.substr(start, err.find('\n', start) - start);
}

}  // namespace

// The manifest lists another plugin first, in text and in key order; only the
// "bix@kettle" entry may name the target.
INTEGRATION_CASE(trampoline_follows_bix_kettle_entry_not_first_plugin) {
    const tempdir::TempDir home = make_home();
    const tempdir::TempDir other = stage_probe();
    const tempdir::TempDir kettle = stage_probe();
    const std::string other_entry = manifest_for(other.path());
    const std::string kettle_entry = manifest_for(kettle.path());
    // Both entries cut from the fixture's manifest, so the paths are escaped alike.
    const auto record_of = [](const std::string& manifest) {
        // Takes the text from the first '[' to the last ']', both included. In {"a":[{"b":1}]}
        // these stand at 5 and 13, so 13 - 5 + 1 = 9 characters are kept: [{"b":1}]. Searching
        // from the back keeps a ']' inside the record from cutting it short.
        const std::size_t open = manifest.find('[');
        return manifest.substr(open, manifest.rfind(']') - open + 1);
    };
    write_file(manifest_path(home.path()), R"({"version":2,"plugins":{"atlas@market":)" +
                                               record_of(other_entry) + R"(,"bix@kettle":)" +
                                               record_of(kettle_entry) + "}}");

    process::Command command = sandbox_env(home.path());
    command.arg("whoami");
    const process::RunResult run = run_child(command, "failed to run rook whoami");
    const std::string& err = run.standard_error;

    // Two separate signs of the wrong choice: the other probe left a record of a run, or standard
    // error mentions its path. The second catches a target that was named but never got as far as
    // recording anything.
    if (!probe_runs(other.path()).empty() || support::contains(err, path_text(other.path()))) {
        harness::fail(
            "the trampoline took the first plugin entry (atlas@market) instead of bix@kettle's; "
            "stderr='" +
            err + "' atlas@market target record: " + probe_record_text(other.path()));
    }
    // Leaving the first entry alone is not enough, since a trampoline that handed over to nothing
    // would pass that check too. Exactly one record shows that the right entry was followed and
    // that the target was not started again.
    const std::size_t kettle_runs = probe_runs(kettle.path()).size();
    if (kettle_runs != 1) {
        harness::fail("the trampoline must hand over to the bix@kettle entry's target once; "
                      "it ran " +
                      std::to_string(kettle_runs) + " times; stderr='" + err + "'");
    }
}

INTEGRATION_CASE(trampoline_marker_names_target_not_running_program) {
    const ProbeSandbox sandbox = probe_sandbox();
    process::Command command = sandbox_env(sandbox.home.path());
    command.arg("whoami");
    const process::RunResult run = run_child(command, "failed to run rook whoami");
    const std::string& err = run.standard_error;
    const std::string marker = trampoline_marker_line(err);

    // This has to come before the loop: without a marker the extracted line is empty, no path
    // would be found in it, and the case would pass having checked nothing.
    harness::assert_contains(err, "HANDOFF: trampoline ->",
                             "expected 'HANDOFF: trampoline ->' marker; got stderr='" + err + "'");
    std::error_code ignored;
    // The program is looked for under two spellings, the path as given and the one with symbolic
    // links resolved, as the marker could use either.
    for (const fs::path& running :
         {program_under_test(), fs::weakly_canonical(program_under_test(), ignored)}) {
        // On an error weakly_canonical returns an empty path, which is skipped because an empty
        // text is a substring of every marker.
        if (!running.empty() && support::contains(marker, path_text(running))) {
            harness::fail("the trampoline marker names the running program " +
                          text::debug(running) + " instead of the target in " +
                          text::debug(sandbox.install.path()) + "; marker='" + marker + "'");
        }
    }
}

// Checks the handover from three sides: the target ran once, it received the same arguments in the
// same order, and its exit code became that of the invocation.
INTEGRATION_CASE(trampoline_runs_target_in_place_of_itself) {
    const ProbeSandbox sandbox = probe_sandbox();
    const std::vector<std::string> args = {"list", "--all"};
    process::Command command = sandbox_env(sandbox.home.path());
    for (const std::string& arg : args) {
        command.arg(arg);
    }
    const process::RunResult run = run_child(command, "failed to run rook list --all");
    const std::string& err = run.standard_error;
    const std::vector<ProbeRun> runs = probe_runs(sandbox.install.path());

    // Settles the count before runs.front() is read below, which needs at least one record.
    if (runs.size() != 1) {
        harness::fail("the trampoline must run the target exactly once instead of the command "
                      "itself; target runs: " +
                      std::to_string(runs.size()) + "; stderr='" + err + "' stdout='" +
                      run.standard_output + "'");
    }
    // Drops argv[0], the name the target was started under, so a recorded {"rook.exe", "list",
    // "--all"} is compared as {"list", "--all"}. An empty argv gets offset 0, because stepping
    // past the end of an empty vector is undefined; it then compares as no arguments and fails
    // with the record shown.
    const std::vector<std::string> forwarded(runs.front().argv.begin() +
                                                 (runs.front().argv.empty() ? 0 : 1),
                                             runs.front().argv.end());
    if (forwarded != args) {
        harness::fail("the target must get the invocation's arguments; record: " +
                      probe_record_text(sandbox.install.path()));
    }
    // The probe ends with a code of its own choosing, so a match shows that the target's status
    // reached the caller.
    harness::assert_eq(run.exit_code, contract_probe::exit_code,
                       "the invocation must end with the target's exit code; stderr: " + err);
}

// Whether the target runs at all is trampoline_runs_target_in_place_of_itself's
// question; this case judges the runs there are.
INTEGRATION_CASE(trampoline_sets_guard_for_target) {
    const ProbeSandbox sandbox = probe_sandbox();
    process::Command command = sandbox_env(sandbox.home.path());
    command.arg("whoami");
    const process::RunResult run = run_child(command, "failed to run rook whoami");

    for (const ProbeRun& target_run : probe_runs(sandbox.install.path())) {
        const auto guard = target_run.env.find("BIX_TRAMPOLINE_GUARD");
        // An absent variable and one with another value both fail; the test against end() comes
        // first so that a missing entry is never dereferenced.
        if (guard == target_run.env.end() || guard->second != "1") {
            harness::fail("the trampoline must hand over with BIX_TRAMPOLINE_GUARD=1; record: " +
                          probe_record_text(sandbox.install.path()) + " stderr='" +
                          run.standard_error + "'");
        }
    }
}

namespace {

// The program's own directory under another path text: through a symbolic link in
// `home` where the system makes them; elsewhere (Windows) in other letter case, which
// its file systems take for the same name.
fs::path own_dir_named_otherwise(const fs::path& own_dir, const fs::path& home) {
    if constexpr (!makes_symbolic_links) {
        std::u8string text = fs::absolute(own_dir).u8string();
        for (char8_t& c : text) {
            if (c >= u8'a' && c <= u8'z') {
                c = static_cast<char8_t>(c - u8'a' + u8'A');
            } else if (c >= u8'A' && c <= u8'Z') {
                c = static_cast<char8_t>(c - u8'A' + u8'a');
            }
        }
        return fs::path(text);
    }
    const fs::path linked = home / "linked_install";
    std::error_code error;
    fs::create_directory_symlink(fs::absolute(own_dir), linked, error);
    if (error) {
        harness::fail_with_error("failed to link the install directory", error.message());
    }
    return linked;
}

}  // namespace

// The install path names the program's own directory through a symbolic link (on
// Windows, in other letter case): the same file under another path text.
INTEGRATION_CASE(same_file_check_sees_through_symlinked_install_dir) {
    const tempdir::TempDir home = make_home();
    const fs::path own_dir = program_under_test().parent_path();
    if (!path_exists(own_dir / "rook.exe")) {
        harness::fail("expected rook.exe in install_dir for this test");
    }
    write_file(manifest_path(home.path()),
               manifest_for(own_dir_named_otherwise(own_dir, home.path())));

    process::Command command = sandbox_env(home.path());
    command.arg("list");
    const process::RunResult run = run_child(command, "failed to run rook list");
    harness::assert_not_contains(
        run.standard_error, "HANDOFF: trampoline ->",
        "an install path that reaches the running program through a symbolic link is the same "
        "file; no trampoline expected, got: " +
            run.standard_error);
    harness::assert_eq(run.exit_code, 0);
}

}  // namespace handoff_contract
