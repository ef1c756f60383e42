/*
 * Runs `list` in its three forms and reduces the outputs to one verdict on an id. The overload
 * taking a home collects the outputs and hands them to the one taking views, which asks
 * lists_entry about each and maps the three answers to a ListedAs.
 */
#include "handoff_contract/list_views.hpp"

#include <chrono>

#include "handoff_contract/markers.hpp"
#include "handoff_contract/run_streams.hpp"
#include "handoff_contract/system_reach.hpp"
#include "handoff_integration/child_run.hpp"
#include "handoff_integration/sandbox.hpp"
#include "harness/assertions.hpp"
#include "support/support.hpp"

namespace handoff_contract {

std::string_view describe(ListedAs listed) {
    switch (listed) {
        case ListedAs::online:
            return "listed online";
        case ListedAs::offline:
            return "listed offline";
        case ListedAs::absent:
            return "not listed";
        case ListedAs::inconsistent:
            return "listed inconsistently";
    }
    return "?";
}

std::string list_output(const std::filesystem::path& home, std::string_view flag,
                        std::source_location where) {
    process::Command command = handoff_integration::sandbox_env(home);
    command.arg("list");
    std::string shown = "list";
    if (!flag.empty()) {
        command.arg(std::string(flag));
        shown += " " + std::string(flag);
    }
    command.time_limit = std::chrono::seconds(20);
    const process::RunResult run =
        handoff_integration::run_child(command, "failed to run rook " + shown, where);
    // Tested before the exit code, so that a run cut short is reported as such and not as a plain
    // failure.
    if (run.timed_out || run.signal) {
        harness::fail("rook " + shown + " must end by itself; " + streams(run), where);
    }
    if (run.exit_code != 0) {
        harness::fail("rook " + shown + " must succeed over a sound rookery; " + streams(run),
                      where);
    }
    return run.standard_output;
}

bool lists_entry(const std::string& output, std::string_view id) {
    for (std::string line : support::lines_of(output)) {
        if (text_lines_end_in_crlf && line.ends_with('\r')) {
            line.pop_back();
        }
        // The size test comes first because the index would wrap below zero when the id fills the
        // line. For "no-record", the line "* no-record" matches, as index 11 - 9 - 1 = 1 is a
        // space; "x-no-record" does not, as that byte is '-'.
        if (line.ends_with(id) &&
            (line.size() == id.size() || !continues_an_id(line[line.size() - id.size() - 1]))) {
            return true;
        }
    }
    return false;
}

ListedAs listed_as(const ListViews& views, std::string_view id) {
    const bool plain = lists_entry(views.plain, id);
    const bool all = lists_entry(views.all, id);
    const bool offline = lists_entry(views.offline, id);
    if (plain && all && !offline) {
        return ListedAs::online;
    }
    if (!plain && all && offline) {
        return ListedAs::offline;
    }
    if (!plain && !all && !offline) {
        return ListedAs::absent;
    }
    return ListedAs::inconsistent;
}

ListedAs listed_as(const std::filesystem::path& home, std::string_view id,
                   std::source_location where) {
    // The views are taken one after another, not at one instant: a perch that changes state
    // between two runs can come out inconsistent.
    const ListViews views{list_output(home, "", where), list_output(home, "--all", where),
                          list_output(home, "--offline", where)};
    return listed_as(views, id);
}

}  // namespace handoff_contract
