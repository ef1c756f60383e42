// The outcome of the live agent commands: `live start` runs the agent's background
// loop outside the process group it was started in and off its caller's output
// streams, `live stop` ends that loop and leaves its perches offline with their
// queued messages (and a plain listener's perch alone), and `live start` refuses an
// invalid id without creating anything; a loop's pid that another process holds now
// is never taken for the loop. Every live agent a case starts is stopped on
// every way out, before its sandbox home goes.
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

#include "handoff_contract/group_witness.hpp"
#include "handoff_contract/run_streams.hpp"
#include "handoff_contract/sleep_watch.hpp"
#include "handoff_integration/case_registry.hpp"
#include "handoff_integration/child_run.hpp"
#include "handoff_integration/file_ops.hpp"
#include "handoff_integration/live_agent.hpp"
#include "handoff_integration/perch.hpp"
#include "handoff_integration/sandbox.hpp"
#include "harness/assertions.hpp"
#include "harness/case_context.hpp"
#include "platform/process_facts.hpp"
#include "process/process.hpp"
#include "process/process_group.hpp"
#include "support/support.hpp"
#include "text/debug_repr.hpp"

namespace handoff_contract {

using namespace handoff_integration;

namespace {

namespace fs = std::filesystem;

process::RunResult run_live(const fs::path& home, std::string_view subcommand,
                            std::string_view agent_id,
                            std::chrono::seconds time_limit = std::chrono::seconds(30)) {
    process::Command command = sandbox_env(home);
    command.arg("live").arg(std::string(subcommand)).arg(std::string(agent_id));
    command.time_limit = time_limit;
    return run_child(command, "failed to run rook live " + std::string(subcommand));
}

std::string list_all(const fs::path& home) {
    process::Command command = sandbox_env(home);
    command.arg("list").arg("--all");
    command.time_limit = std::chrono::seconds(20);
    return run_child(command, "failed to run rook list --all").standard_output;
}

// The background loop the agent's record names; fails the case when there is none.
long recorded_loop(const fs::path& perch, const std::string& context) {
    const std::string text = support::read_file(perch / "info.json");
    const nlohmann::json record = nlohmann::json::parse(text, nullptr, false);
    if (!record.is_object() || !record.contains("wrapper_pid") ||
        !record.at("wrapper_pid").is_number_integer()) {
        harness::fail("live start must record the agent's background loop as wrapper_pid in " +
                      text::debug(perch / "info.json") + "; record='" + text + "'" + context);
    }
    return record.at("wrapper_pid").get<long>();
}

// Still running, neither gone nor an unreaped zombie, with each of `words` in some
// argument: a later process that reused the pid shows other arguments.
bool runs_with(long pid, std::initializer_list<std::string_view> words) {
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) {
        return false;
    }
    const auto args = platform::command_line(static_cast<pid_t>(pid));
    if (!args) {
        return false;
    }
    for (const std::string_view word : words) {
        if (std::none_of(args->begin(), args->end(),
                         [word](const std::string& arg) { return support::contains(arg, word); })) {
            return false;
        }
    }
    return platform::is_zombie(static_cast<pid_t>(pid)) == false;
}

// Still running as this agent's loop.
bool loop_runs(long pid, std::string_view agent_id) {
    return runs_with(pid, {"_psyche-wrapper", agent_id});
}

// `live start`, and the process group it ran in.
struct StartRun {
    process::RunResult run;
    pid_t group = 0;
};

StartRun start_live(const fs::path& home, std::string_view agent_id) {
    const WitnessedContext witnessed = witnessed_context();
    process::Command command = sandbox_env(home);
    command.arg("live").arg("start").arg(std::string(agent_id));
    command.time_limit = std::chrono::seconds(30);
    // As from a terminal or a caller's pipe, which live start never reads.
    command.input_kept_open = true;
    process::RunResult run = run_child(command, "failed to run rook live start", witnessed.context);
    return {std::move(run), witnessed.witness->first_group()};
}

// A terminal's Ctrl-C or a CI job's end signals the whole group of the command it
// ran; an agent whose loop stayed in that group would end with it. A caller that
// reads live start's output to its end (a shell's `$(rook live start ID)`) waits for
// as long as anything holds it; one writing to its input never learns that nobody
// reads it.
void assert_loop_detached(const StartRun& started, long loop, const std::string& context) {
    const pid_t loop_group = ::getpgid(static_cast<pid_t>(loop));
    if (started.group != 0 && loop_group == started.group) {
        harness::fail(
            "live start must move the agent's loop out of the process group it was "
            "started in, or ending that group ends the agent; loop pid " +
            std::to_string(loop) + " is in group " + std::to_string(loop_group) + context);
    }
    if (started.run.streams_held_open) {
        harness::fail(
            "live start must leave its caller's standard output and error to it; they were "
            "still held open after it ended, so a caller reading them to their end would "
            "wait for as long as the agent lives" +
            context);
    }
    if (started.run.input_held_open) {
        harness::fail(
            "live start must leave its caller's standard input to it; it was still held "
            "open after live start ended, by a loop that never reads it" +
            context);
    }
}

struct StopRow {
    std::string_view what;
    bool stop_all;   // `live stop --all` rather than the agent's id
    bool loop_died;  // the loop was killed outright before the stop and cleaned up nothing
};

constexpr std::array<StopRow, 3> stop_rows{{
    {"stopped by its id", false, false},
    {"stopped with --all", true, false},
    {"its loop killed before the stop", false, true},
}};

void judge_stop(const StopRow& row) {
    constexpr std::string_view agent_id = "contract-stop";
    const std::string psyche = std::string(agent_id) + "-psyche";
    const tempdir::TempDir home = make_home();
    const fs::path perch = home.path() / ".bix" / "rookery" / agent_id;
    const fs::path psyche_perch = perch / "nested" / psyche;
    const LiveAgentGuard agent(home.path(), std::string(agent_id));
    // A plain listener's perch beside the agent: no live agent, so no stop is its.
    const fs::path listener = make_perch(home.path(), "contract-listener");

    const StartRun started = start_live(home.path(), agent_id);
    const process::RunResult& start = started.run;
    harness::assert_eq(start.exit_code, 0, "live start must start the agent; " + streams(start));
    const long loop = recorded_loop(perch, "; " + streams(start));
    assert_loop_detached(started, loop, "; " + streams(start));
    harness::assert_contains(list_all(home.path()), "ONLINE:" + psyche,
                             "a started agent's psyche perch must be listed online");
    write_file(perch / "inbox" / "queued.msg", "for the agent's next start");
    if (row.loop_died) {
        if (loop_runs(loop, agent_id)) {
            ::kill(static_cast<pid_t>(loop), SIGKILL);
        }
        if (!support::eventually([&] { return !loop_runs(loop, agent_id); })) {
            harness::fail("the agent's loop, pid " + std::to_string(loop) + ", outlived SIGKILL");
        }
    }

    const process::RunResult stop =
        run_live(home.path(), "stop", row.stop_all ? "--all" : agent_id);
    const std::string context = "; " + streams(stop) + " (" + std::string(row.what) + ")";
    if (!row.loop_died) {
        harness::assert_eq(stop.exit_code, 0,
                           "live stop of a running agent must succeed" + context);
    }
    if (loop_runs(loop, agent_id)) {
        harness::fail("live stop must end the agent's background loop; pid " +
                      std::to_string(loop) + " still runs" + context);
    }
    const std::string listed = list_all(home.path());
    for (const std::string& id : {std::string(agent_id), psyche}) {
        if (support::contains(listed, "ONLINE:" + id + "\n")) {
            harness::fail("after live stop, " + id + " must not be listed online; list --all='" +
                          listed + "'" + context);
        }
    }
    if (path_exists(psyche_perch / "ready")) {
        harness::fail("after live stop, the psyche perch must not claim to be ready" + context);
    }
    if (support::read_file(perch / "inbox" / "queued.msg") != "for the agent's next start") {
        harness::fail("live stop must keep the agent's perch and its queued messages" + context);
    }
    if (!path_exists(listener / "ready")) {
        harness::fail(
            "live stop must leave alone a perch that no live agent holds; the ready "
            "marker of a plain listener's perch is gone" +
            context);
    }
}

// A process of the case's own that is no agent's loop, running until the case lets go.
class Bystander : public process::GroupRegistry {
public:
    Bystander()
        : thread_([this](const std::stop_token& stop) {
              process::Command command;
              command.program = "/bin/sleep";
              command.arg("60");
              command.time_limit = std::chrono::seconds(60);
              (void)process::run(command, stop, this);
          }) {}

    // Waits until it runs as itself: its group starts before the program is in place.
    bool started() const {
        return support::eventually([this] { return runs(); }, std::chrono::seconds(10));
    }

    // Its pid (it leads a group of its own); 0 before it starts.
    pid_t pid() const { return pid_.load(); }

    // Alive as the program it was started as.
    bool runs() const { return runs_with(pid_.load(), {"sleep"}); }

    void group_started(pid_t group) override { pid_.store(group); }
    void group_ended(pid_t) override {}

private:
    std::atomic<pid_t> pid_{0};
    std::jthread thread_;
};

}  // namespace

// Whether the loop still runs or died without a word, the stop leaves the same state.
INTEGRATION_CASE(live_stop_ends_agent_and_leaves_its_perches_offline) {
    for (const StopRow& row : stop_rows) {
        judge_stop(row);
    }
}

// Each id is refused by the id rules, so nothing may be laid out for it.
INTEGRATION_CASE(live_start_refuses_invalid_id_and_creates_nothing) {
    constexpr std::array<std::string_view, 4> invalid_ids = {
        ".hidden", "..", "a/b",
        "an-id-of-sixty-five-bytes-is-one-byte-longer-than-the-ids-allowed"};
    for (const std::string_view agent_id : invalid_ids) {
        const tempdir::TempDir home = make_home();
        const LiveAgentGuard agent(home.path(), std::string(agent_id));
        // Refusing takes no time; a run that has to be ended refused nothing.
        const process::RunResult run =
            run_live(home.path(), "start", agent_id, std::chrono::seconds(10));
        const std::string context = " (id '" + std::string(agent_id) + "'); " + streams(run);

        if (run.timed_out) {
            harness::fail("live start with an invalid id must end by itself" + context);
        }
        harness::assert_ne(run.exit_code, 0, "live start must refuse an invalid id" + context);
        const fs::path data_home = home.path() / ".bix";
        std::error_code error;
        if (path_exists(data_home) && !fs::is_empty(data_home, error)) {
            harness::fail("live start with an invalid id must create nothing; found entries in " +
                          text::debug(data_home) + context);
        }
    }
}

// The loop ended and its pid went to another process: the record still names it.
INTEGRATION_CASE(live_stop_leaves_alone_a_process_that_reused_the_loops_pid) {
    constexpr std::string_view agent_id = "contract-reused";
    const tempdir::TempDir home = make_home();
    const fs::path perch = home.path() / ".bix" / "rookery" / agent_id;
    const Bystander bystander;
    if (!bystander.started()) {
        harness::fail("the case's own process did not start");
    }
    make_directories(perch / "inbox");
    write_file(perch / "info.json", R"({"rook_id":")" + std::string(agent_id) +
                                        R"(","wrapper_pid":)" + std::to_string(bystander.pid()) +
                                        "}");

    const process::RunResult stop = run_live(home.path(), "stop", agent_id);
    if (!bystander.runs()) {
        harness::fail(
            "live stop must leave alone a process that only holds the pid the agent's "
            "record names; pid " +
            std::to_string(bystander.pid()) + " was ended; " + streams(stop));
    }
}

// An agent waits for work most of its life: its loop sleeps between its checks of the
// perch instead of spinning on a core for as long as the agent lives.
INTEGRATION_CASE(idle_agent_loop_sleeps_between_checks) {
    constexpr std::string_view agent_id = "contract-idle";
    constexpr std::chrono::seconds watched_for{2};
    const tempdir::TempDir home = make_home();
    const fs::path perch = home.path() / ".bix" / "rookery" / agent_id;
    const LiveAgentGuard agent(home.path(), std::string(agent_id));
    const StartRun started = start_live(home.path(), agent_id);
    harness::assert_eq(started.run.exit_code, 0,
                       "live start must start the agent; " + streams(started.run));
    const long loop = recorded_loop(perch, "; " + streams(started.run));

    const std::string what = "the idle agent's loop (pid " + std::to_string(loop) + ")";
    const std::string problem =
        why_not_sleeping(static_cast<pid_t>(loop), what, watched_for, harness::current_case().stop,
                         [&] { return loop_runs(loop, agent_id); });
    if (!problem.empty()) {
        harness::fail("an idle agent's loop must sleep between its checks of the perch; " +
                      problem);
    }
}

}  // namespace handoff_contract
