// The root of a handoff chain (neither a handoff child nor under the wrapper) that
// finds a newer executable while polling relays: it runs that executable as a
// handoff child with the same command and stands for it until it ends, and when
// that executable cannot start, it says so.
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "handoff_contract/markers.hpp"
#include "handoff_contract/probe/probe_contract.hpp"
#include "handoff_contract/probe_record.hpp"
#include "handoff_integration/case_registry.hpp"
#include "handoff_integration/child_run.hpp"
#include "handoff_integration/file_ops.hpp"
#include "handoff_integration/sandbox.hpp"
#include "harness/assertions.hpp"
#include "support/support.hpp"
#include "text/utf8.hpp"

namespace handoff_contract {

using namespace handoff_integration;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> poll_args(std::string_view agent_id) {
    return {"poll", std::string(agent_id), "listen", "--once", "--pulse-interval", "1"};
}

// A chain-root poll under the guard, so that the newer executable is met by the poll.
process::RunResult run_guarded_poll(const fs::path& home, std::string_view agent_id) {
    process::Command command = sandbox_env(home);
    command.set_env("BIX_TRAMPOLINE_GUARD", "1");
    for (const std::string& arg : poll_args(agent_id)) {
        command.arg(arg);
    }
    command.time_limit = std::chrono::seconds(10);
    return run_child(command, "failed to run rook poll");
}

// The tag of the marker a chain root announces its relay with, before the agent's id.
constexpr std::string_view relay_tag = "HANDOFF:";

// Standard error without its relay marker lines, which name the target whatever
// comes of the relay.
std::string without_relay_markers(const std::string& err, std::string_view agent_id) {
    std::string rest;
    for (const std::string& line : support::lines_of(err)) {
        if (!has_marker(line, relay_tag, agent_id)) {
            rest += line + "\n";
        }
    }
    return rest;
}

}  // namespace

// The guard is set as it is for a program the trampoline already handed over to, so
// the newer executable is met by the poll and not at start-up.
INTEGRATION_CASE(chain_root_relays_poll_to_newer_executable) {
    constexpr std::string_view agent_id = "relay-root-test";
    const tempdir::TempDir home = make_home();
    const tempdir::TempDir newer = stage_probe();
    write_file(manifest_path(home.path()), manifest_for(newer.path()));

    const process::RunResult run = run_guarded_poll(home.path(), agent_id);
    const std::string& err = run.standard_error;
    const std::string context = "; exit=" + std::to_string(run.exit_code) + " stderr='" + err +
                                "' newer executable's record: " + probe_record_text(newer.path());

    harness::assert_eq(run.exit_code, contract_probe::exit_code,
                       "the chain root must wait for the newer executable it relays to and end "
                       "with its exit code" +
                           context);
    if (!has_marker(err, relay_tag, agent_id)) {
        harness::fail("the chain root must announce its relay" + context);
    }
    harness::assert_contains(marker_line(err, relay_tag, agent_id),
                             text::lossy_utf8(newer.path().string()),
                             "the relay marker must name the newer executable" + context);
    harness::assert_not_contains(
        err, "HANDOFF_BUBBLE:", "a chain root has no parent to bubble to" + context);
    harness::assert_not_contains(
        err, "HANDOFF_DEFER:", "a chain root has no wrapper to defer to" + context);

    const std::vector<ProbeRun> runs = probe_runs(newer.path());
    if (runs.size() != 1) {
        harness::fail("the newer executable must run exactly once; it ran " +
                      std::to_string(runs.size()) + " times" + context);
    }
    const std::vector<std::string> forwarded(
        runs.front().argv.begin() + (runs.front().argv.empty() ? 0 : 1), runs.front().argv.end());
    if (forwarded != poll_args(agent_id)) {
        harness::fail("the newer executable must get the poll's own arguments" + context);
    }
    const auto child = runs.front().env.find("ROOK_HANDOFF_CHILD");
    if (child == runs.front().env.end() || child->second != "1") {
        harness::fail(
            "the newer executable must be started as a handoff child "
            "(ROOK_HANDOFF_CHILD=1), so that it bubbles instead of relaying again" +
            context);
    }
}

// A newer executable that passes every check and still cannot start (its content is
// no program): the chain root may serve the poll itself (to its pulse) or fail, but
// it ends on its own and, failing, says which executable it could not start.
INTEGRATION_CASE(chain_root_names_newer_executable_it_cannot_start) {
    constexpr std::string_view agent_id = "relay-unstartable";
    const tempdir::TempDir home = make_home();
    const tempdir::TempDir newer = make_temp_dir();
    const fs::path target = newer.path() / "rook.exe";
    write_file(target, "no program, only text\n");
    std::error_code error;
    fs::permissions(target,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    error);
    if (error) {
        harness::fail_with_error("failed to mark the newer executable runnable", error.message());
    }
    write_file(manifest_path(home.path()), manifest_for(newer.path()));

    const process::RunResult run = run_guarded_poll(home.path(), agent_id);
    const std::string context =
        "; exit=" + std::to_string(run.exit_code) + " stderr='" + run.standard_error + "'";
    if (run.signal || run.timed_out) {
        harness::fail("a chain root whose newer executable cannot start must end on its own" +
                      context);
    }
    if (run.exit_code == 0) {
        harness::assert_contains(run.standard_output, "PULSE_TRIGGER",
                                 "a chain root that ends with 0 although the newer executable "
                                 "cannot start must have served the poll itself, to its pulse" +
                                     context + " stdout='" + run.standard_output + "'");
    } else {
        harness::assert_contains(without_relay_markers(run.standard_error, agent_id),
                                 text::lossy_utf8(target.string()),
                                 "a chain root that cannot start the newer executable must say "
                                 "which one, beyond its relay marker" +
                                     context);
    }
}

}  // namespace handoff_contract
