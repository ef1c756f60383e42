// The outcome of the live agent commands: `live start` leaves the agent running
// outside the process group it was started in and off its caller's standard
// streams, `live stop` ends it and leaves its perches offline with their queued
// messages (and a plain listener's perch alone), and `live start` refuses an invalid
// id without creating anything; a pid that a record names and another process holds
// now is never taken for the agent. The agent's processes are those that name the
// sandbox home in their environment once `live start` has ended: how many there are,
// what they show as their arguments and what the record calls them is the program's
// affair. Every live agent a case starts is stopped on every way out, and whatever
// still runs in its sandbox is ended, before its sandbox home goes.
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

#include "handoff_contract/case_processes.hpp"
#include "handoff_contract/group_witness.hpp"
#include "handoff_contract/list_views.hpp"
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

// The agent's processes, on handles opened once live start has ended; fails the case
// when nothing of the agent runs.
std::vector<platform::ProcessHandle> agent_processes(const fs::path& home,
                                                     const std::string& context) {
    std::vector<platform::ProcessHandle> agent;
    // Each look reads every process's environment: a few looks a second are enough for
    // an agent that live start has already started.
    for (int look = 0; look < 50 && agent.empty(); ++look) {
        if (look > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        agent = open_processes_naming(home);
    }
    if (agent.empty()) {
        harness::fail(
            "live start must leave the agent running; once it ended, no process named the "
            "sandbox home " +
            text::debug(home) + " in its environment" + context);
    }
    return agent;
}

// How long the agent's processes may take to end once live stop has ended.
constexpr std::chrono::milliseconds agent_stop_bound{5000};

std::string pids_of(const std::vector<platform::ProcessHandle>& processes) {
    std::string pids;
    for (const platform::ProcessHandle& process : processes) {
        pids += (pids.empty() ? "" : ", ") + std::to_string(process.pid());
    }
    return pids;
}

// The first of them still running after `limit`; none when all ended.
const platform::ProcessHandle* still_running(const std::vector<platform::ProcessHandle>& processes,
                                             std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (const platform::ProcessHandle& process : processes) {
        const auto left = std::max(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       deadline - std::chrono::steady_clock::now()),
                                   std::chrono::milliseconds(0));
        if (!process.ended_within(left)) {
            return &process;
        }
    }
    return nullptr;
}

// `live start`, and the process group it ran in.
struct StartRun {
    process::RunResult run;
    platform::ProcessId group = 0;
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

// How long a process killed with its group may take to be seen ended.
constexpr std::chrono::milliseconds group_kill_bound{1000};

// The first of them that ended within `limit`; none when all still run.
const platform::ProcessHandle* first_ended(const std::vector<platform::ProcessHandle>& processes,
                                           std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const platform::ProcessHandle* ended = nullptr;
    support::eventually(
        [&] {
            for (const platform::ProcessHandle& process : processes) {
                if (process.has_ended()) {
                    ended = &process;
                }
            }
            return ended != nullptr || std::chrono::steady_clock::now() >= deadline;
        },
        limit + std::chrono::seconds(1));
    return ended;
}

// A terminal's Ctrl-C or a CI job's end signals the whole group of the command it
// ran (on Windows, ends its job); an agent whose loop stayed in that group would end
// with it, so the group live start ran in is ended here and the agent must outlive
// it. A caller that reads live start's output to its end (a shell's
// `$(rook live start ID)`) waits for as long as anything holds it; one writing to its
// input never learns that nobody reads it.
void assert_loop_detached(const StartRun& started,
                          const std::vector<platform::ProcessHandle>& agent,
                          const std::string& context) {
    if (started.run.leftover_group) {
        started.run.leftover_group->end();
    }
    if (const platform::ProcessHandle* ended = first_ended(agent, group_kill_bound)) {
        harness::fail(
            "live start must move the agent out of the process group it was started in, or "
            "ending that group ends the agent; pid " +
            std::to_string(ended->pid()) + " ended with group " + std::to_string(started.group) +
            context);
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
    const SandboxReaper reaper(home.path());
    const LiveAgentGuard agent(home.path(), std::string(agent_id));
    // A plain listener's perch beside the agent: no live agent, so no stop is its.
    const fs::path listener = make_perch(home.path(), "contract-listener");

    const StartRun started = start_live(home.path(), agent_id);
    const process::RunResult& start = started.run;
    harness::assert_eq(start.exit_code, 0, "live start must start the agent; " + streams(start));
    const std::vector<platform::ProcessHandle> running =
        agent_processes(home.path(), "; " + streams(start));
    assert_loop_detached(started, running, "; " + streams(start));
    if (const ListedAs listed = listed_as(home.path(), psyche); listed != ListedAs::online) {
        harness::fail("a started agent's psyche perch must be listed online; it is " +
                      std::string(describe(listed)));
    }
    write_file(perch / "inbox" / "queued.msg", "for the agent's next start");
    if (row.loop_died) {
        for (const platform::ProcessHandle& process : running) {
            (void)process.kill();
        }
        if (const platform::ProcessHandle* alive =
                still_running(running, std::chrono::seconds(5))) {
            harness::fail("the agent's process, pid " + std::to_string(alive->pid()) +
                          ", outlived SIGKILL");
        }
    }

    const process::RunResult stop =
        run_live(home.path(), "stop", row.stop_all ? "--all" : agent_id);
    const std::string context = "; " + streams(stop) + " (" + std::string(row.what) + ")";
    if (!row.loop_died) {
        harness::assert_eq(stop.exit_code, 0,
                           "live stop of a running agent must succeed" + context);
    }
    if (const platform::ProcessHandle* alive = still_running(running, agent_stop_bound)) {
        harness::fail("live stop must end the agent; pid " + std::to_string(alive->pid()) +
                      " of its processes (" + pids_of(running) + ") still ran " +
                      std::to_string(agent_stop_bound.count()) + " ms after it" + context);
    }
    for (const std::string& id : {std::string(agent_id), psyche}) {
        if (listed_as(home.path(), id) == ListedAs::online) {
            harness::fail("after live stop, " + id + " must not be listed online" + context);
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
        : case_groups_(harness::current_case().groups),
          thread_([this](const std::stop_token& stop) {
              process::Command command;
              // Three words, as many as an agent's loop could show: a live stop that
              // goes by their count alone takes it for one.
              command.program = ROOK_CONTRACT_SLEEPER;
              command.arg("30").arg("30");
              command.time_limit = std::chrono::seconds(60);
              (void)process::run(command, stop, this);
              ended_.store(true);
          }) {}

    // Waits until it runs: its group starts before the program is in place.
    bool started() const {
        return support::eventually([this] { return runs(); }, std::chrono::seconds(10));
    }

    // Its pid (it leads a group of its own); 0 before it starts.
    platform::ProcessId pid() const { return pid_.load(); }

    // Still running: until its run has reaped it, its pid is its own.
    bool runs() const {
        const platform::ProcessId pid = pid_.load();
        return pid != 0 && !ended_.load() && platform::is_zombie(pid) == false;
    }

    // The case's registry learns of its group too, so that whatever ends this process
    // ends the group with it.
    void group_started(platform::ProcessId group) override {
        pid_.store(group);
        if (case_groups_ != nullptr) {
            case_groups_->group_started(group);
        }
    }
    void group_ended(platform::ProcessId group) override {
        if (case_groups_ != nullptr) {
            case_groups_->group_ended(group);
        }
    }

private:
    process::GroupRegistry* case_groups_;
    std::atomic<platform::ProcessId> pid_{0};
    std::atomic<bool> ended_{false};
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
    // Ids whose perch would be no perch of its own: the rookery itself ("" and "."), the
    // data home above it (".."), a perch inside another ("a/b"), or a name longer than
    // any file name may be (NAME_MAX is 255 bytes).
    const std::array<std::pair<std::string, std::string_view>, 5> invalid_ids = {{
        {"", "the empty id"},
        {"a/b", "an id holding '/'"},
        {".", "the id '.'"},
        {"..", "the id '..'"},
        {std::string(256, 'a'), "an id of 256 bytes, longer than a file name can be"},
    }};
    for (const auto& [agent_id, what] : invalid_ids) {
        const tempdir::TempDir home = make_home();
        const LiveAgentGuard agent(home.path(), agent_id);
        // Refusing takes no time; a run that has to be ended refused nothing.
        const process::RunResult run =
            run_live(home.path(), "start", agent_id, std::chrono::seconds(10));
        const std::string which = " (" + std::string(what) + ", id '" + agent_id + "')";
        const std::string context = which + "; " + streams(run);

        if (run.timed_out) {
            harness::fail("live start with an invalid id must end by itself" + context);
        }
        // An empty rookery is where every start begins; anything in it was laid out for
        // the id. Judged first: whether a start that laid out a perch for the id then
        // fails or succeeds depends on how its background loop takes the id.
        const fs::path data_home = home.path() / ".bix";
        const fs::path rookery = data_home / "rookery";
        std::error_code error;
        const bool bare_rookery = fs::is_directory(fs::symlink_status(rookery, error)) &&
                                  fs::is_empty(rookery, error) &&
                                  support::entries_of(data_home).size() == 1;
        if (path_exists(data_home) && !fs::is_empty(data_home, error) && !bare_rookery) {
            harness::fail("live start with an invalid id must lay nothing out" + which +
                          "; found entries in " + text::debug(data_home) +
                          " beyond an empty rookery; " + streams(run));
        }
        harness::assert_ne(run.exit_code, 0,
                           "live start must refuse an id that names no perch of its own" + context);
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
    // The record the twenty write, naming the bystander; and under the member where
    // some builds keep their agent's loop, in case the program reads that one.
    std::string record = info_record(agent_id, bystander.pid());
    record.insert(record.size() - 1, R"(,"wrapper_pid":)" + std::to_string(bystander.pid()));
    write_file(perch / "info.json", record);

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
    const SandboxReaper reaper(home.path());
    const LiveAgentGuard agent(home.path(), std::string(agent_id));
    const StartRun started = start_live(home.path(), agent_id);
    harness::assert_eq(started.run.exit_code, 0,
                       "live start must start the agent; " + streams(started.run));
    const std::vector<platform::ProcessHandle> running =
        agent_processes(home.path(), "; " + streams(started.run));

    std::vector<Watched> watched;
    for (const platform::ProcessHandle& process : running) {
        watched.push_back({process.pid(),
                           "the idle agent's process (pid " + std::to_string(process.pid()) +
                               " of " + pids_of(running) + ")",
                           [&process] { return !process.has_ended(); }});
    }
    const std::string problem =
        why_not_sleeping(watched, watched_for, harness::current_case().stop);
    if (!problem.empty()) {
        harness::fail("an idle agent must sleep between its checks of the perch; " + problem);
    }
}

}  // namespace handoff_contract
