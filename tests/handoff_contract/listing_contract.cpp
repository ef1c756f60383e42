// `list` and `whoami` over a rookery holding a perch of every kind: one held by a
// running listener of the case's session, one whose listener is gone, one without a
// record and one whose record has text members that are not text. Each command is
// judged run directly and forwarded by the trampoline to a byte copy of the program,
// so the forwarded output is the real one: a clear outcome every time, never an abort.
#include <unistd.h>

#include <array>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "handoff_integration/case_registry.hpp"
#include "handoff_integration/child_run.hpp"
#include "handoff_integration/file_ops.hpp"
#include "handoff_integration/perch.hpp"
#include "handoff_integration/sandbox.hpp"
#include "harness/assertions.hpp"
#include "support/support.hpp"

namespace handoff_contract {

using namespace handoff_integration;

namespace {

namespace fs = std::filesystem;

// The session that make_perch's record names.
constexpr std::string_view own_session = "test";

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
                   std::to_string(::getpid()) + R"(,"session_id":"test","state":{"a":1}})");
}

struct Expectation {
    std::string_view command;  // as shown in messages
    std::vector<std::string> args;
    std::optional<std::string_view> session;  // ROOK_SESSION_ID
    bool succeeds;
    std::vector<std::string_view> lines;       // each one a whole line of standard output
    std::vector<std::string_view> never_said;  // found nowhere in standard output
};

std::vector<Expectation> expectations() {
    return {
        {"list",
         {"list"},
         std::nullopt,
         true,
         {"ONLINE:live-listener"},
         {"gone-listener", "no-record"}},
        {"list --all",
         {"list", "--all"},
         std::nullopt,
         true,
         {"ONLINE:live-listener", "OFFLINE:gone-listener", "OFFLINE:no-record"},
         {}},
        {"list --offline",
         {"list", "--offline"},
         std::nullopt,
         true,
         {"OFFLINE:gone-listener", "OFFLINE:no-record"},
         {"live-listener"}},
        {"whoami of the listener's session",
         {"whoami"},
         own_session,
         true,
         {"live-listener"},
         {"gone-listener", "no-record"}},
        {"whoami of another session",
         {"whoami"},
         "another-session",
         false,
         {},
         {"live-listener", "gone-listener", "no-record", "odd-record"}},
    };
}

bool continues_an_entry(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_' || c == '.' ||
           c == ':';
}

// A line ends with `entry`, which is all of it or stands after a separator; what
// comes before a separator (bytes that were not UTF-8, say) is no part of the entry.
bool has_line(const std::string& text, std::string_view entry) {
    for (const std::string& line : support::lines_of(text)) {
        if (line.ends_with(entry) && (line.size() == entry.size() ||
                                      !continues_an_entry(line[line.size() - entry.size() - 1]))) {
            return true;
        }
    }
    return false;
}

void judge(const Expectation& expected, const process::RunResult& run, std::string_view how) {
    const std::string context = " (" + std::string(expected.command) + ", " + std::string(how) +
                                "); exit=" + std::to_string(run.exit_code) + " stderr='" +
                                run.standard_error + "' stdout='" + run.standard_output + "'";
    if (run.timed_out) {
        harness::fail("the command must end by itself" + context);
    }
    if (run.exit_code < 0 || run.exit_code > 2) {
        harness::fail(
            "a perch without a record or with an odd one must not make the command "
            "abort; it ends with 0, or 1 for a plain failure" +
            context);
    }
    if (expected.succeeds) {
        harness::assert_eq(run.exit_code, 0, "the command must succeed" + context);
    } else {
        harness::assert_ne(run.exit_code, 0, "the command must fail" + context);
    }
    for (const std::string_view line : expected.lines) {
        if (!has_line(run.standard_output, line)) {
            harness::fail("expected a line ending in '" + std::string(line) +
                          "' on standard output" + context);
        }
    }
    for (const std::string_view part : expected.never_said) {
        harness::assert_not_contains(run.standard_output, part,
                                     "'" + std::string(part) + "' must not be reported" + context);
    }
}

process::RunResult run_in(const fs::path& home, const Expectation& expected) {
    process::Command command = sandbox_env(home);
    command.unset_env("ROOK_SESSION_ID");
    if (expected.session) {
        command.set_env("ROOK_SESSION_ID", std::string(*expected.session));
    }
    for (const std::string& arg : expected.args) {
        command.arg(arg);
    }
    command.time_limit = std::chrono::seconds(20);
    return run_child(command, "failed to run rook " + std::string(expected.command));
}

}  // namespace

INTEGRATION_CASE(list_and_whoami_report_live_perches_directly_and_forwarded) {
    const tempdir::TempDir direct = make_home();
    populate_rookery(direct.path());
    const tempdir::TempDir install = make_temp_dir();
    stage_binary(install.path());
    const tempdir::TempDir forwarded = make_home(manifest_for(install.path()));
    populate_rookery(forwarded.path());

    for (const Expectation& expected : expectations()) {
        judge(expected, run_in(direct.path(), expected), "run directly");
        const process::RunResult run = run_in(forwarded.path(), expected);
        harness::assert_contains(run.standard_error, "HANDOFF: trampoline ->",
                                 "the run must be forwarded to the copy the manifest names (" +
                                     std::string(expected.command) + "); stderr='" +
                                     run.standard_error + "'");
        judge(expected, run, "forwarded by the trampoline");
    }
}

}  // namespace handoff_contract
