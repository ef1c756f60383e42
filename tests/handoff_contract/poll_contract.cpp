// A poll with nothing to hand off to: no bubbling as a handoff child, no deferring
// under the wrapper, no duplicate refusal for a perch whose listener is gone, and no
// listening on a perch it could not claim.
#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "handoff_contract/listener_claim.hpp"
#include "handoff_contract/run_streams.hpp"
#include "handoff_contract/side_by_side.hpp"
#include "handoff_contract/side_task.hpp"
#include "handoff_integration/case_registry.hpp"
#include "handoff_integration/child_run.hpp"
#include "handoff_integration/file_ops.hpp"
#include "handoff_integration/perch.hpp"
#include "handoff_integration/program_under_test.hpp"
#include "handoff_integration/sandbox.hpp"
#include "harness/assertions.hpp"
#include "platform/this_process.hpp"
#include "support/support.hpp"

namespace handoff_contract {

using namespace handoff_integration;

namespace {

namespace fs = std::filesystem;

// Manifests under which no newer executable waits.
enum class IdleManifest { none, own_directory, empty_install_dir };

// The switch has no default; the final return serves only a value outside the three enumerators.
std::string_view describe(IdleManifest manifest) {
    switch (manifest) {
        case IdleManifest::none:
            return "no manifest";
        case IdleManifest::own_directory:
            return "manifest naming the program's own directory";
        case IdleManifest::empty_install_dir:
            return "manifest naming a directory without rook.exe";
    }
    return "?";
}

// For none the home is returned without a manifest being written. The caller has to hold the
// returned TempDir for as long as the poll uses the home.
tempdir::TempDir idle_home(IdleManifest manifest) {
    tempdir::TempDir home = make_home();
    if (manifest == IdleManifest::own_directory) {
        write_file(manifest_path(home.path()), manifest_for(program_under_test().parent_path()));
    } else if (manifest == IdleManifest::empty_install_dir) {
        // Placed inside the home, so that no second TempDir has to outlive this function.
        const fs::path empty = home.path() / "empty_install_dir";
        make_directories(empty);
        write_file(manifest_path(home.path()), manifest_for(empty));
    }
    return home;
}

// Runs one poll to its end and returns what it printed and how it exited. An empty marker_variable
// sets no marker, which makes a plain poll; otherwise the named variable is set to 1. With psyche
// false, "child-idle-test" gives the arguments: poll child-idle-test listen --once
// --pulse-interval 1.
process::RunResult poll_once(const fs::path& home, std::string_view agent_id,
                             std::string_view marker_variable, bool psyche) {
    process::Command command = sandbox_env(home);
    if (!marker_variable.empty()) {
        command.set_env(std::string(marker_variable), "1");
    }
    command.arg("poll").arg(std::string(agent_id)).arg("listen").arg("--once");
    if (psyche) {
        command.arg("--psyche");
    }
    command.arg("--pulse-interval").arg("1");
    // A bound for a poll that does not end by itself, so that it cannot hold up the whole test
    // run.
    command.time_limit = std::chrono::seconds(20);
    return run_child(command, "failed to run rook poll");
}

}  // namespace

// Covers the idle half of the rule: both manifests leave nothing newer to run, so neither sign of
// bubbling may appear. The checks are negative on purpose and leave open which other exit code the
// poll ends with.
INTEGRATION_CASE(handoff_child_bubbles_only_when_newer_executable_waits) {
    for (const IdleManifest manifest : {IdleManifest::none, IdleManifest::own_directory}) {
        const tempdir::TempDir home = idle_home(manifest);
        const process::RunResult run =
            poll_once(home.path(), "child-idle-test", "ROOK_HANDOFF_CHILD", false);
        const std::string context = " (" + std::string(describe(manifest)) + "); " + streams(run);
        harness::assert_not_contains(
            run.standard_error, "HANDOFF_BUBBLE:",
            "a handoff child with no newer executable waiting must not bubble" + context);
        // Checked apart from the marker text, since a run could exit with 42 without printing
        // HANDOFF_BUBBLE:, or print it and exit otherwise.
        harness::assert_ne(run.exit_code, 42,
                           "a handoff child with nothing to hand off must not exit 42" + context);
    }
}

// The counterpart for ROOK_UNDER_WRAPPER, polling with --psyche. Deferring shows as HANDOFF_DEFER:
// on standard error or as exit code 2, and either one fails the case.
INTEGRATION_CASE(under_wrapper_defers_only_when_newer_executable_waits) {
    for (const IdleManifest manifest :
         {IdleManifest::own_directory, IdleManifest::empty_install_dir}) {
        const tempdir::TempDir home = idle_home(manifest);
        const process::RunResult run =
            poll_once(home.path(), "wrapper-idle-test", "ROOK_UNDER_WRAPPER", true);
        const std::string context = " (" + std::string(describe(manifest)) + "); " + streams(run);
        harness::assert_not_contains(
            run.standard_error, "HANDOFF_DEFER:",
            "a poll under the wrapper with no newer executable waiting must not defer" + context);
        harness::assert_ne(
            run.exit_code, 2,
            "a poll under the wrapper with nothing to hand off must not exit 2" + context);
    }
}

// Left behind by a listener that is gone: still marked ready, naming a pid no process
// can have (it lies above the largest pid the kernel allows); no longer marked ready,
// naming a pid that another process holds now (this one); or still marked ready with
// a record cut short, which names no listener at all.
struct LeftPerch {
    std::string_view whose;
    bool ready;
    long pid;
    std::string_view record = {};  // in place of the listener's record when not empty
};

void judge_left_perch(const LeftPerch& left) {
    constexpr std::string_view agent_id = "dead-listener-test";
    const tempdir::TempDir home = make_home();
    const fs::path perch = home.path() / ".bix" / "rookery" / agent_id;
    make_directories(perch / "inbox");
    if (left.ready) {
        write_file(perch / "ready", "");
    }
    write_file(perch / "info.json",
               left.record.empty() ? info_record(agent_id, left.pid) : std::string(left.record));

    const process::RunResult run = poll_once(home.path(), agent_id, {}, false);
    if (run.timed_out || run.signal) {
        harness::fail("a poll of a perch " + std::string(left.whose) +
                      " must end by itself on its pulse; " + streams(run));
    }
    harness::assert_not_contains(run.standard_error, "DUPLICATE:",
                                 "a perch " + std::string(left.whose) +
                                     " must not be refused as a duplicate; " + streams(run));
    harness::assert_ne(run.exit_code, 1,
                       "a poll of a perch left by a dead listener must not exit 1 (a perch " +
                           std::string(left.whose) + "); " + streams(run));
}

// Each row in a home of its own, so that the rows can run side by side.
INTEGRATION_CASE(duplicate_guard_ignores_perch_of_dead_listener) {
    static const std::array<LeftPerch, 3> perches = {
        LeftPerch{"whose recorded listener is not running", true, 2147483647},
        LeftPerch{"not marked ready, whose recorded pid another process holds", false,
                  static_cast<long>(platform::this_process_id())},
        LeftPerch{"marked ready, whose record was cut short", true, 0, R"({"rook_id":"dead-lis)"}};
    judge_side_by_side(perches, judge_left_perch);
}

namespace {

// An entry of the perch that a directory stands in the place of.
struct Obstacle {
    std::string_view what;
    std::string_view entry;
};

// The poll either fails, saying why, or puts the entry right and listens with the
// perch claimed. It never listens on a perch that does not say so: nobody would know
// to send it anything, and the next poll would not see it as a running listener.
void judge_obstructed_claim(const Obstacle& obstacle) {
    constexpr std::string_view agent_id = "obstructed-perch-test";
    const tempdir::TempDir home = make_home();
    const fs::path perch = home.path() / ".bix" / "rookery" / agent_id;
    make_directories(perch / obstacle.entry);
    SideTask watcher([perch](const std::stop_token& stop) {
        return await_claim(stop, perch, std::chrono::seconds(20), [&perch] {
            return fs::is_regular_file(perch / "ready") && fs::is_regular_file(perch / "info.json");
        });
    });
    const process::RunResult run = poll_once(home.path(), agent_id, {}, false);
    const std::string unclaimed = watcher.finish();
    const std::string context =
        " (a directory in the place of " + std::string(obstacle.what) + "); " + streams(run);
    if (run.timed_out || run.signal) {
        harness::fail("a poll that cannot claim its perch must end by itself" + context);
    }
    if (run.exit_code == 0 && !unclaimed.empty()) {
        harness::fail(
            "a poll that never claimed its perch with a record naming it and a ready marker, "
            "both files, must not exit 0; it must put them right and listen, or fail" +
            context);
    }
    if (run.exit_code != 0 && run.standard_error.empty()) {
        harness::fail("a poll that could not claim its perch must say why it failed" + context);
    }
}

}  // namespace

INTEGRATION_CASE(poll_claims_its_perch_or_fails_where_a_directory_is_in_the_way) {
    static constexpr std::array<Obstacle, 2> obstacles{{
        {"its record", "info.json"},
        {"its ready marker", "ready"},
    }};
    judge_side_by_side(obstacles, judge_obstructed_claim);
}

}  // namespace handoff_contract
