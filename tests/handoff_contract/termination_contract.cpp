// A listening poll, and a chain root relaying its poll to a newer rook.exe, watched
// and acted on from outside while they run. They end when asked to: SIGTERM (a
// service manager's stop, `kill`) or SIGINT (Ctrl-C) sent to the process that was
// started ends it long before its pulse would. How it ends, by a clean exit or by
// the signal itself, is its own affair; so is what becomes of a relay's child once
// its relay has ended (the run ends what is left in its group). While they only
// wait (a relay for its newer rook.exe, a poll without a pulse for a message), they
// sleep instead of spinning on a core. A poll whose inbox is taken away ends, or
// listens on in the inbox made again. A poll stopped while more happened in its
// inbox than a directory watch holds still delivers what arrived meanwhile.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "handoff_contract/case_processes.hpp"
#include "handoff_contract/group_witness.hpp"
#include "handoff_contract/listener_claim.hpp"
#include "handoff_contract/run_streams.hpp"
#include "handoff_contract/side_by_side.hpp"
#include "handoff_contract/side_task.hpp"
#include "handoff_contract/sleep_watch.hpp"
#include "handoff_contract/system_reach.hpp"
#include "handoff_integration/case_registry.hpp"
#include "handoff_integration/child_run.hpp"
#include "handoff_integration/file_ops.hpp"
#include "handoff_integration/sandbox.hpp"
#include "harness/assertions.hpp"
#include "harness/case_context.hpp"
#include "platform/process_facts.hpp"
#include "platform/process_handle.hpp"
#include "support/support.hpp"
#include "text/debug_repr.hpp"

namespace handoff_contract {

using namespace handoff_integration;

namespace {

namespace fs = std::filesystem;

constexpr std::string_view interrupted_id = "interrupted-poll";
// Far beyond the run's time limit: a poll still running at the limit ignored its signal.
constexpr std::string_view distant_pulse = "600";
constexpr std::chrono::seconds interruption_limit{20};

// How a row tells the process to end; `signal_name`, which its messages use, is what
// that request is on POSIX systems.
using EndRequest = platform::SystemResult<void> (platform::ProcessHandle::*)() const;

struct Interruption {
    std::string_view what;
    EndRequest request;
    std::string_view signal_name;
    bool relayed;
};

constexpr std::array<Interruption, 4> interruptions{{
    {"a listening poll", &platform::ProcessHandle::ask_to_end, "SIGTERM", false},
    {"a listening poll", &platform::ProcessHandle::interrupt, "SIGINT", false},
    {"a chain root relaying its poll to a newer rook.exe", &platform::ProcessHandle::ask_to_end,
     "SIGTERM", true},
    {"a chain root relaying its poll to a newer rook.exe", &platform::ProcessHandle::interrupt,
     "SIGINT", true},
}};

// Where the system has no request to end that the program heeds (Windows:
// platform/process_handle.hpp), the relaying chain root is ended outright, which a
// kill-on-close job around what it started meets as well as passing the request on.
constexpr Interruption killed_chain_root{"a chain root relaying its poll to a newer rook.exe",
                                         &platform::ProcessHandle::kill, "TerminateProcess", true};

// Ends a process the case is done with: asked to, or outright where it cannot be asked.
void end_it(const platform::ProcessHandle& process) {
    if (!process.ask_to_end()) {
        (void)process.kill();
    }
}

// The process the run started, once a listener has claimed the perch; or why there is
// none (`ended` when it was gone by then). The handle is opened on the started pid and
// confirmed to be the case's own child, so a later process that took the pid is never
// hit.
CaseProcess started_poll_once_claimed(const std::stop_token& stop, const GroupWitness& witness,
                                      const fs::path& home, std::string_view ended) {
    const fs::path perch = home / ".bix" / "rookery" / interrupted_id;
    if (std::string unclaimed = await_claim(stop, perch, interruption_limit,
                                            [&] { return witness.first_group() != 0; });
        !unclaimed.empty()) {
        return {std::nullopt, std::move(unclaimed)};
    }
    return started_child(witness.first_group(), home, "the started poll", ended);
}

// Why the started process was not sent the signal once a listener claimed the perch;
// empty when it was.
std::string signal_when_claimed(const std::stop_token& stop, const GroupWitness& witness,
                                const fs::path& home, EndRequest request) {
    CaseProcess started = started_poll_once_claimed(
        stop, witness, home, "the started poll ended before it could be signalled");
    if (!started.handle) {
        return started.problem;
    }
    if (const platform::SystemResult<void> sent = std::invoke(request, *started.handle); !sent) {
        return "cannot signal the started poll: " + sent.error().message();
    }
    return {};
}

// Without a pulse interval when `pulse` is empty: then only a message or a signal
// ends the poll.
process::Command interruptible_poll(const fs::path& home, bool relayed,
                                    std::string_view pulse = distant_pulse, bool once = false) {
    process::Command command = sandbox_env(home);
    if (relayed) {
        // As for a program the trampoline already handed over to: the newer
        // executable is met by the poll, not at start-up.
        command.set_env("BIX_TRAMPOLINE_GUARD", "1");
    }
    command.arg("poll").arg(std::string(interrupted_id)).arg("listen");
    if (once) {
        command.arg("--once");
    }
    if (!pulse.empty()) {
        command.arg("--pulse-interval").arg(std::string(pulse));
    }
    command.time_limit = interruption_limit;
    return command;
}

void judge_interruption(const Interruption& row, const WitnessedContext& witnessed) {
    const tempdir::TempDir home = make_home();
    const tempdir::TempDir newer = make_temp_dir();
    if (row.relayed) {
        stage_binary(newer.path());
        write_file(manifest_path(home.path()), manifest_for(newer.path()));
    }
    // Signalled from a thread of its own once a listener has claimed the perch.
    SideTask interrupter([&witness = *witnessed.witness, home = home.path(),
                          request = row.request](const std::stop_token& stop) {
        return signal_when_claimed(stop, witness, home, request);
    });
    const process::RunResult run = run_child(interruptible_poll(home.path(), row.relayed),
                                             "failed to run rook poll", witnessed.context);
    const std::string run_text = "; " + streams(run);
    // Led by the row, so that a run that ends too early reads the same whether a
    // listener claimed the perch before it ended or not.
    if (const std::string problem = interrupter.finish(); !problem.empty()) {
        harness::fail(std::string(row.what) + " could not be sent " + std::string(row.signal_name) +
                      ": " + problem + run_text);
    }
    if (run.timed_out) {
        harness::fail(std::string(row.what) + " must end when sent " +
                      std::string(row.signal_name) + "; it still ran at the time limit of " +
                      std::to_string(interruption_limit.count()) + " s, long before its pulse" +
                      run_text);
    }
}

// Why the started process (`who`: a relaying chain root, a listening poll) did not
// sleep while a listener held the perch; empty when it did. It is then told to end.
std::string watch_then_end_it(const std::stop_token& stop, const GroupWitness& witness,
                              const fs::path& home, std::string_view who) {
    constexpr std::chrono::seconds watched_for{2};
    CaseProcess claimed = started_poll_once_claimed(
        stop, witness, home, std::string(who) + " ended before it could be watched");
    if (!claimed.handle) {
        return claimed.problem;
    }
    platform::ProcessHandle& started = *claimed.handle;
    const platform::ProcessId root = started.pid();
    const std::string what = std::string(who) + " (pid " + std::to_string(root) + ")";
    std::string problem =
        why_not_sleeping(root, what, watched_for, stop, [&] { return !started.has_ended(); });
    end_it(started);
    return problem;
}

constexpr std::string_view rebuilt_inbox_body = "arrived in the inbox made again";

// Judges the rows side by side, each with a witness of its own; the witnesses are
// made on the case's thread, where the case holds them until it ends.
template <std::size_t Rows>
void judge_witnessed_side_by_side(const std::array<Interruption, Rows>& rows,
                                  void (*judge)(const Interruption&, const WitnessedContext&)) {
    std::vector<std::pair<const Interruption*, WitnessedContext>> witnessed;
    for (const Interruption& row : rows) {
        witnessed.emplace_back(&row, witnessed_context());
    }
    judge_side_by_side(witnessed, [judge](const auto& row) {
        const harness::ScopedCaseContext same_case(row.second.context);
        judge(*row.first, row.second);
    });
}

// Why a listening poll whose inbox was taken away did not end or wait quietly; empty
// when it did either. One still running is handed a message in the inbox made again,
// given a while to write it out, and told to end; `kept_listening` says so.
std::string remove_inbox_then_watch(const std::stop_token& stop, const GroupWitness& witness,
                                    const fs::path& home, bool& kept_listening) {
    constexpr std::chrono::seconds watched_for{2};
    const fs::path perch = home / ".bix" / "rookery" / interrupted_id;
    CaseProcess claimed = started_poll_once_claimed(stop, witness, home,
                                                    "the poll ended before its inbox was removed");
    if (!claimed.handle) {
        return claimed.problem;
    }
    platform::ProcessHandle& started = *claimed.handle;
    const platform::ProcessId poll = started.pid();
    std::error_code error;
    fs::remove_all(perch / "inbox", error);
    if (error) {
        return "cannot remove the inbox: " + error.message();
    }
    const std::string what = "the poll (pid " + std::to_string(poll) + ")";
    std::string problem =
        why_not_sleeping(poll, what, watched_for, stop, [&] { return !started.has_ended(); });
    if (started.has_ended()) {
        return {};
    }
    kept_listening = true;
    fs::create_directories(perch / "inbox", error);
    if (!(std::ofstream(perch / "inbox" / "after.msg") << rebuilt_inbox_body)) {
        end_it(started);
        return "cannot put a message into the inbox made again";
    }
    support::eventually([&] { return stop.stop_requested() || started.has_ended(); }, watched_for);
    end_it(started);
    return problem;
}

}  // namespace

// The inbox goes while a poll listens on it (a clean-up, a user's rm -r): the poll may
// end, or listen on in the inbox made again, but it must neither spin on the loss nor
// go on as if listening while it hears nothing.
INTEGRATION_CASE(poll_whose_inbox_is_removed_ends_or_listens_again) {
    const WitnessedContext witnessed = witnessed_context();
    const tempdir::TempDir home = make_home();
    bool kept_listening = false;
    SideTask remover([&witness = *witnessed.witness, &kept_listening,
                      home = home.path()](const std::stop_token& stop) {
        return remove_inbox_then_watch(stop, witness, home, kept_listening);
    });
    const process::RunResult run = run_child(interruptible_poll(home.path(), false),
                                             "failed to run rook poll", witnessed.context);
    if (const std::string problem = remover.finish(); !problem.empty()) {
        harness::fail("a poll whose inbox is removed must end or wait without spinning; " +
                      problem + "; " + streams(run));
    }
    if (kept_listening && !support::contains(run.standard_output, rebuilt_inbox_body)) {
        harness::fail(
            "a poll whose inbox is removed must end, or deliver what arrives in the "
            "inbox made again; it went on without writing out a message put there; " +
            streams(run));
    }
}

namespace {

constexpr std::string_view burst_survivor_body = "arrived while the poll was stopped";

// How many changes a directory watch of this system holds before it loses track;
// Linux tells, other systems get a figure as large as Linux's usual one. A watch set
// to hold more than `most` is not flooded (that would take too long): the case then
// judges only the delivery.
long watch_capacity() {
    constexpr long usual = 16384;
    constexpr long most = 1L << 17;
    long capacity = 0;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> capacity;
    return std::clamp(capacity > 0 ? capacity : usual, 1L, most);
}

// Twice as many changes as the watch holds, made by rewriting two writers'
// temporaries in turn (a change repeating the one before it may be merged with it);
// empty when made.
std::string overflow_watch_of(const fs::path& inbox) {
    const std::array<fs::path, 2> temporaries{inbox / ".burst-a", inbox / ".burst-b"};
    for (long change = 2 * watch_capacity(); change > 0; --change) {
        const fs::path& temporary = temporaries[static_cast<std::size_t>(change % 2)];
        if (!std::ofstream(temporary, std::ios::trunc)) {
            return "cannot write " + text::debug(temporary);
        }
    }
    return {};
}

// Keeps a stopped process stopped only as long as it is held.
class StoppedProcess {
public:
    explicit StoppedProcess(const platform::ProcessHandle& process) : process_(process) {}
    StoppedProcess(const StoppedProcess&) = delete;
    StoppedProcess& operator=(const StoppedProcess&) = delete;
    ~StoppedProcess() { (void)process_.resume(); }

private:
    const platform::ProcessHandle& process_;
};

// Stops the claimed poll, floods its inbox with more changes than its watch holds,
// puts one message after them and lets the poll go on. Why that could not be done;
// empty when it was.
std::string stop_through_a_burst(const std::stop_token& stop, const GroupWitness& witness,
                                 const fs::path& home) {
    const fs::path perch = home / ".bix" / "rookery" / interrupted_id;
    CaseProcess claimed = started_poll_once_claimed(stop, witness, home,
                                                    "the poll ended before it could be stopped");
    if (!claimed.handle) {
        return claimed.problem;
    }
    if (const platform::SystemResult<void> sent = claimed.handle->suspend(); !sent) {
        return "cannot stop the poll: " + sent.error().message();
    }
    const StoppedProcess stopped(*claimed.handle);
    // A signal is sent at once but taken when the process next runs: until then it
    // could still read what its watch holds. Where the system cannot tell whether a
    // process is stopped (Windows), the suspension holds every thread once it returns.
    const platform::ProcessId poll = claimed.handle->pid();
    if (!support::eventually(
            [&] { return stop.stop_requested() || platform::is_stopped(poll).value_or(true); })) {
        return "the poll (pid " + std::to_string(poll) + ") did not stop when sent SIGSTOP";
    }
    if (std::string problem = overflow_watch_of(perch / "inbox"); !problem.empty()) {
        return problem;
    }
    if (!(std::ofstream(perch / "inbox" / "after-burst.msg") << burst_survivor_body)) {
        return "cannot put a message into the inbox";
    }
    return {};
}

}  // namespace

// Stopped (a debugger, a suspended job, a starved machine) while writers went on, a
// poll may find that its directory watch lost track of what happened meanwhile: it
// must look again rather than miss what arrived.
INTEGRATION_CASE(poll_stopped_through_a_burst_still_delivers_what_arrived) {
    const WitnessedContext witnessed = witnessed_context();
    const tempdir::TempDir home = make_home();
    SideTask burst([&witness = *witnessed.witness, home = home.path()](
                       const std::stop_token& stop) { return stop_through_a_burst(stop, witness, home); });
    // Only the message ends it: a machine slow enough to keep the poll stopped for long
    // must not make it pulse first.
    const process::RunResult run =
        run_child(interruptible_poll(home.path(), false, distant_pulse, true),
                  "failed to run rook poll", witnessed.context);
    if (const std::string problem = burst.finish(); !problem.empty()) {
        harness::fail(
            "a poll stopped through a burst of changes to its inbox could not be judged: " +
            problem + "; " + streams(run));
    }
    if (!support::contains(run.standard_output, burst_survivor_body)) {
        harness::fail(
            "a poll stopped while more changed in its inbox than its directory watch holds "
            "must still deliver the message that arrived then; it never wrote it out; " +
            streams(run));
    }
}

namespace {

// Runs the poll (relayed to a copy of the program under test that listens far beyond
// the watch, or with `pulse` as given) and fails with `rule` when `who` did not sleep
// while a listener held the perch.
void judge_sleeping(bool relayed, std::string_view pulse, std::string_view who,
                    std::string_view rule) {
    const WitnessedContext witnessed = witnessed_context();
    const tempdir::TempDir home = make_home();
    const tempdir::TempDir newer = make_temp_dir();
    if (relayed) {
        stage_binary(newer.path());
        write_file(manifest_path(home.path()), manifest_for(newer.path()));
    }
    SideTask watcher([&witness = *witnessed.witness, who,
                      home = home.path()](const std::stop_token& stop) {
        return watch_then_end_it(stop, witness, home, who);
    });
    const process::RunResult run = run_child(interruptible_poll(home.path(), relayed, pulse),
                                             "failed to run rook poll", witnessed.context);
    if (const std::string problem = watcher.finish(); !problem.empty()) {
        harness::fail(std::string(rule) + "; " + problem + "; " + streams(run));
    }
}

}  // namespace

INTEGRATION_CASE(relaying_chain_root_sleeps_while_its_newer_executable_runs) {
    judge_sleeping(true, distant_pulse, "the relaying chain root",
                   "a chain root relaying its poll must sleep while it waits for the newer "
                   "rook.exe");
}

// Nothing but a message or a signal ends it, so it waits on its inbox all the while.
INTEGRATION_CASE(listening_poll_without_pulse_sleeps_while_it_waits) {
    judge_sleeping(false, "", "the listening poll",
                   "a poll without a pulse interval must sleep while it waits for a message");
}

namespace {

// Short for a person waiting on a stop, long enough for a loaded machine to pass a
// signal on and reap.
constexpr std::chrono::seconds leave_nothing_bound{5};

// Why something the chain root started, or the chain root itself, still ran
// `leave_nothing_bound` after it was sent `signal`; empty when all had ended.
std::string end_chain_root(const std::stop_token& stop, const GroupWitness& witness,
                           const fs::path& home, const Interruption& row) {
    CaseProcess root = started_poll_once_claimed(
        stop, witness, home, "the chain root ended before it could be signalled");
    if (!root.handle) {
        return root.problem;
    }
    // Found before the signal: once the chain root is gone, its children are no longer
    // below it.
    std::vector<platform::ProcessHandle> started;
    for (const platform::ProcessId pid : descendants_of(root.handle->pid())) {
        if (platform::SystemResult<platform::ProcessHandle> opened =
                platform::ProcessHandle::open(pid)) {
            started.push_back(std::move(opened).value());
        }
    }
    for (platform::ProcessHandle& process : open_processes_naming(home)) {
        if (process.pid() != root.handle->pid()) {
            started.push_back(std::move(process));
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + leave_nothing_bound;
    const auto left = [&deadline] {
        return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now()),
                        std::chrono::milliseconds(0));
    };
    if (const platform::SystemResult<void> sent = std::invoke(row.request, *root.handle); !sent) {
        return "cannot signal the chain root: " + sent.error().message();
    }
    const std::string bound = std::to_string(leave_nothing_bound.count()) + " s after ";
    const std::string after = " still ran " + bound + "the chain root was sent " +
                              std::string(row.signal_name);
    if (!root.handle->ended_within(left())) {
        return "the chain root (pid " + std::to_string(root.handle->pid()) + ") still ran " +
               bound + "it was sent " + std::string(row.signal_name);
    }
    for (const platform::ProcessHandle& process : started) {
        if (!process.ended_within(left())) {
            return "pid " + std::to_string(process.pid()) +
                   ", which the chain root started and which holds the caller's standard "
                   "streams," +
                   after;
        }
    }
    if (const std::vector<platform::ProcessId> left_running = processes_naming(home);
        !left_running.empty()) {
        return "pid " + std::to_string(left_running.front()) + ", a process of the sandbox," +
               after;
    }
    return {};
}

void judge_chain_root_ending(const Interruption& row, const WitnessedContext& witnessed) {
    const tempdir::TempDir home = make_home();
    const tempdir::TempDir newer = make_temp_dir();
    stage_binary(newer.path());
    write_file(manifest_path(home.path()), manifest_for(newer.path()));
    SideTask ender([&witness = *witnessed.witness, home = home.path(),
                    &row](const std::stop_token& stop) {
        return end_chain_root(stop, witness, home, row);
    });
    const process::RunResult run = run_child(interruptible_poll(home.path(), true),
                                             "failed to run rook poll", witnessed.context);
    std::string problem = ender.finish();
    // A time limit that ended everything within the bound says nothing of the signal.
    if (problem.empty() && run.timed_out) {
        problem = "the chain root (pid " + std::to_string(witnessed.witness->first_group()) +
                  ") still ran at the time limit of " +
                  std::to_string(interruption_limit.count()) + " s";
    }
    if (!problem.empty()) {
        harness::fail("a chain root sent " + std::string(row.signal_name) +
                      " must end and leave nothing it started running or holding the caller's "
                      "standard streams; " +
                      problem + "; " + streams(run));
    }
}

}  // namespace

// A supervisor stops an agent by signalling the process it started, not its group.
// The relay passes the caller's standard streams through to the newer rook.exe, so a
// chain root that ended alone would leave a poll taking messages on the caller's
// pipes: a reader of its output would wait, and whoever asked it to end would believe
// it stopped. How the chain root sees to it (passing the signal on, ending the child)
// and its exit code are its own affair.
INTEGRATION_CASE(chain_root_told_to_end_leaves_nothing_running) {
    if constexpr (heeded_requests_to_end) {
        const std::array<Interruption, 2> relayed{interruptions[2], interruptions[3]};
        judge_witnessed_side_by_side(relayed, judge_chain_root_ending);
    } else {
        judge_witnessed_side_by_side(std::array{killed_chain_root}, judge_chain_root_ending);
    }
}

// The rows run side by side, so the case lasts one poll, not four.
INTEGRATION_CASE(interrupted_poll_and_relay_end_promptly,
                 not_on_windows("Windows has no request to end that a console program heeds, "
                                "sent to one process: a console control event reaches a whole "
                                "console process group, unconfirmed")) {
    judge_witnessed_side_by_side(interruptions, judge_interruption);
}

}  // namespace handoff_contract
