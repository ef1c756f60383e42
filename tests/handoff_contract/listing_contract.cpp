// `list` and `whoami` over a rookery holding a perch of every kind: one held by a
// running listener, one whose listener is gone, one without a record and one whose
// record has text members that are not text. Each command is judged run directly and
// forwarded by the trampoline to a byte copy of the program, so the forwarded output is
// the real one: a clear outcome every time, never an abort. Whether a perch is listed
// online or offline is told by which views of `list` include it, never by a tag.
#include <array>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "handoff_contract/list_views.hpp"
#include "handoff_contract/run_streams.hpp"
#include "handoff_integration/case_registry.hpp"
#include "handoff_integration/child_run.hpp"
#include "handoff_integration/file_ops.hpp"
#include "handoff_integration/perch.hpp"
#include "handoff_integration/sandbox.hpp"
#include "harness/assertions.hpp"
#include "platform/this_process.hpp"

namespace handoff_contract {

using namespace handoff_integration;

namespace {

namespace fs = std::filesystem;

void populate_rookery(const fs::path& home) {
    make_perch(home, "live-listener");

    // No process can have this id: it lies above the largest pid the kernel allows.
    const fs::path gone = home / ".bix" / "rookery" / "gone-listener";
    make_directories(gone / "inbox");
    write_file(gone / "ready", "");
    write_file(gone / "info.json", info_record("gone-listener", 2147483647));

    make_directories(home / ".bix" / "rookery" / "no-record" / "inbox");

    const fs::path odd = home / ".bix" / "rookery" / "odd-record";
    make_directories(odd / "inbox");
    write_file(odd / "ready", "");
    write_file(odd / "info.json",
               R"({"rook_id":"odd-record","started":20260419,"mode":["listen"],"pid":)" +
                   std::to_string(platform::this_process_id()) +
                   R"(,"session_id":"test","state":{"a":1}})");
}

// How each perch must be listed; the odd record's perch may be listed either way.
struct ListedPerch {
    std::string_view id;
    std::string_view what;
    ListedAs listed;
};

constexpr std::array<ListedPerch, 3> listed_perches{{
    {"live-listener", "held by a running listener", ListedAs::online},
    {"gone-listener", "whose listener is gone", ListedAs::offline},
    {"no-record", "without a record", ListedAs::offline},
}};

std::string_view rule_of(ListedAs listed) {
    return listed == ListedAs::online ? "shown by list and list --all, not by list --offline"
                                      : "shown by list --all and list --offline, not by list";
}

struct Way {
    std::string_view how;
    bool forwarded;
};

constexpr std::array<Way, 2> ways{{{"run directly", false}, {"forwarded by the trampoline", true}}};

// A run of `rook <args>` in `home` that ended by itself with a clear outcome and, when
// `way` says so, was handed over by the trampoline.
process::RunResult run_judged(const fs::path& home, const std::vector<std::string>& args,
                              const Way& way) {
    process::Command command = sandbox_env(home);
    std::string shown;
    for (const std::string& arg : args) {
        command.arg(arg);
        shown += (shown.empty() ? "" : " ") + arg;
    }
    command.time_limit = std::chrono::seconds(20);
    process::RunResult run = run_child(command, "failed to run rook " + shown);
    const std::string context = " (" + shown + ", " + std::string(way.how) + "); " + streams(run);
    if (run.timed_out) {
        harness::fail("the command must end by itself" + context);
    }
    if (run.exit_code < 0 || run.exit_code > 2) {
        harness::fail(
            "a perch without a record or with an odd one must not make the command "
            "abort; it ends with 0, or 1 for a plain failure" +
            context);
    }
    if (way.forwarded) {
        harness::assert_contains(run.standard_error, "HANDOFF: trampoline ->",
                                 "the run must be forwarded to the copy the manifest names (" +
                                     shown + "); stderr='" + run.standard_error + "'");
    }
    return run;
}

// The three views of `list`, each of which must succeed.
ListViews list_views(const fs::path& home, const Way& way) {
    const auto view = [&](std::vector<std::string> args) {
        const process::RunResult run = run_judged(home, args, way);
        std::string shown = args.front();
        for (std::size_t i = 1; i < args.size(); ++i) {
            shown += " " + args[i];
        }
        harness::assert_eq(run.exit_code, 0,
                           "rook " + shown + " must succeed over a rookery it can read (" +
                               std::string(way.how) + "); " + streams(run));
        return run.standard_output;
    };
    ListViews views;
    views.plain = view({"list"});
    views.all = view({"list", "--all"});
    views.offline = view({"list", "--offline"});
    return views;
}

void judge_listing(const ListViews& views, const Way& way) {
    for (const ListedPerch& perch : listed_perches) {
        const ListedAs listed = listed_as(views, perch.id);
        if (listed != perch.listed) {
            harness::fail("the perch " + std::string(perch.id) + ", " + std::string(perch.what) +
                          ", must be " + std::string(describe(perch.listed)) + " (" +
                          std::string(rule_of(perch.listed)) + "); it is " +
                          std::string(describe(listed)) + " (" + std::string(way.how) +
                          "); list='" + views.plain + "' list --all='" + views.all +
                          "' list --offline='" + views.offline + "'");
        }
    }
}

// The perches of the rookery that `output` names as lines of its own, as list does:
// what else it says (a greeting, bytes that are not UTF-8, paths under the home,
// which differ between the two homes) is the program's own.
std::string perches_named(const std::string& output) {
    std::string named;
    for (const std::string_view id :
         {"live-listener", "gone-listener", "no-record", "odd-record"}) {
        if (lists_entry(output, id)) {
            named += (named.empty() ? "" : ", ") + std::string(id);
        }
    }
    return named;
}

}  // namespace

// How the program learns which session it serves is its own; whoami is judged only to
// end by itself with 0 or 1 and to give the same run directly and forwarded.
INTEGRATION_CASE(list_and_whoami_report_live_perches_directly_and_forwarded) {
    const tempdir::TempDir direct = make_home();
    populate_rookery(direct.path());
    const tempdir::TempDir install = make_temp_dir();
    stage_binary(install.path());
    const tempdir::TempDir forwarded = make_home(manifest_for(install.path()));
    populate_rookery(forwarded.path());
    const std::array<fs::path, 2> homes = {direct.path(), forwarded.path()};

    std::array<ListViews, 2> views;
    std::array<process::RunResult, 2> whoami;
    for (std::size_t i = 0; i < ways.size(); ++i) {
        views[i] = list_views(homes[i], ways[i]);
        whoami[i] = run_judged(homes[i], {"whoami"}, ways[i]);
        if (whoami[i].exit_code != 0 && whoami[i].exit_code != 1) {
            harness::fail(
                "whoami must end with 0, or 1 where it cannot tell this session's "
                "perch (" +
                std::string(ways[i].how) + "); " + streams(whoami[i]));
        }
    }
    for (std::size_t i = 0; i < ways.size(); ++i) {
        judge_listing(views[i], ways[i]);
    }
    const std::array<std::string, 2> named = {perches_named(whoami[0].standard_output),
                                              perches_named(whoami[1].standard_output)};
    if (whoami[0].exit_code != whoami[1].exit_code || named[0] != named[1]) {
        harness::fail(
            "whoami forwarded by the trampoline must give what it gives run directly over the "
            "same rookery, the same exit code and the same perches named (run directly: [" +
            named[0] + "], forwarded: [" + named[1] + "]); run directly: " + streams(whoami[0]) +
            "; forwarded: " + streams(whoami[1]));
    }
}

}  // namespace handoff_contract
