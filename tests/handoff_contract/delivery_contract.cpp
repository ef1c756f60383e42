// Messages reaching a listening poll, as a handoff child taking over its parent's
// perch and as a psyche poll under the wrapper: a message queued before the poll
// started is never lost, each message arriving while it listens is written out on
// standard output (one arriving under the name of one already delivered too), a
// writer's temporary (a name starting with '.') is not, a poll with --once ends with
// its first message written out and one without keeps listening until its pulse ends
// it. And --setup keeps the queue.
#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "handoff_contract/listener_claim.hpp"
#include "handoff_contract/run_streams.hpp"
#include "handoff_contract/side_task.hpp"
#include "handoff_integration/case_registry.hpp"
#include "handoff_integration/child_run.hpp"
#include "handoff_integration/file_ops.hpp"
#include "handoff_integration/perch.hpp"
#include "handoff_integration/sandbox.hpp"
#include "harness/assertions.hpp"
#include "harness/case_context.hpp"
#include "support/support.hpp"
#include "text/debug_repr.hpp"

namespace handoff_contract {

using namespace handoff_integration;

namespace {

namespace fs = std::filesystem;

constexpr std::string_view agent_id = "delivery-test";
constexpr std::string_view queued_body = "queued before the poll started";
constexpr std::string_view draft_body = "a writer's unfinished draft";
constexpr std::string_view written_body = "arrived by writing into the inbox";
constexpr std::string_view renamed_body = "arrived by renaming into the inbox";
constexpr std::string_view reused_name_body = "arrived under a delivered message's name";

struct Role {
    std::string_view name;
    std::string_view marker_variable;
    bool psyche;
    bool perch_held;  // a handoff child takes over a held perch; a wrapped poll would be refused
};

constexpr std::array<Role, 2> roles{{
    {"a handoff child", "ROOK_HANDOFF_CHILD", false, true},
    {"a psyche poll under the wrapper", "ROOK_UNDER_WRAPPER", true, false},
}};

// Written in place and closed, or written beside the inbox and renamed into it.
enum class Arrival { written, renamed };

struct Message {
    std::string name;
    std::string_view body;
    Arrival arrival;
};

fs::path perch_in_home(const fs::path& home) {
    return home / ".bix" / "rookery" / agent_id;
}

// Why the message could not be put; empty when it was.
std::string put(const fs::path& perch, const Message& message) {
    const fs::path first =
        message.arrival == Arrival::written ? perch / "inbox" / message.name : perch / message.name;
    {
        std::ofstream out(first, std::ios::binary);
        out << message.body;
        if (!out.flush()) {
            return "cannot write " + text::debug(first);
        }
    }
    if (message.arrival == Arrival::renamed) {
        std::error_code error;
        fs::rename(first, perch / "inbox" / message.name, error);
        if (error) {
            return "cannot rename " + text::debug(first) + " into the inbox: " + error.message();
        }
    }
    return {};
}

// A name already put is put again once the earlier message has left the inbox, as a
// sender reusing a name would find it, or after a second when it stays.
std::string put_when_claimed(const std::stop_token& stop, const fs::path& perch,
                             const std::vector<Message>& messages) {
    if (std::string unclaimed = await_claim(stop, perch, std::chrono::seconds(20));
        !unclaimed.empty()) {
        return unclaimed;
    }
    std::vector<std::string> put_names;
    for (const Message& message : messages) {
        if (std::find(put_names.begin(), put_names.end(), message.name) != put_names.end()) {
            support::eventually(
                [&] {
                    return stop.stop_requested() || !path_exists(perch / "inbox" / message.name);
                },
                std::chrono::seconds(1));
        }
        if (std::string problem = put(perch, message); !problem.empty()) {
            return problem;
        }
        put_names.push_back(message.name);
    }
    return {};
}

tempdir::TempDir home_with_queue(const Role& role) {
    tempdir::TempDir home = make_home();
    const fs::path perch =
        role.perch_held ? make_perch(home.path(), agent_id) : perch_in_home(home.path());
    make_directories(perch / "inbox");
    write_file(perch / "inbox" / "queued.msg", queued_body);
    return home;
}

process::Command poll_command(const fs::path& home, const Role& role, bool once,
                              std::string_view pulse_interval) {
    process::Command command = sandbox_env(home);
    command.set_env(std::string(role.marker_variable), "1");
    command.arg("poll").arg(std::string(agent_id)).arg("listen");
    if (once) {
        command.arg("--once");
    }
    if (role.psyche) {
        command.arg("--psyche");
    }
    // Without a pulse interval, the poll has nothing to end on but a message.
    if (!pulse_interval.empty()) {
        command.arg("--pulse-interval").arg(std::string(pulse_interval));
    }
    command.time_limit = std::chrono::seconds(20);
    return command;
}

process::RunResult poll_while_messages_arrive(const fs::path& home, const Role& role, bool once,
                                              std::string_view pulse_interval,
                                              std::vector<Message> arrivals,
                                              const harness::CaseContext& context) {
    // Put from a thread of its own once a listener has claimed the perch.
    SideTask arriving(
        [perch = perch_in_home(home), messages = std::move(arrivals)](const std::stop_token& stop) {
            return put_when_claimed(stop, perch, messages);
        });
    process::RunResult run = run_child(poll_command(home, role, once, pulse_interval),
                                       "failed to run rook poll", context);
    if (const std::string problem = arriving.finish(); !problem.empty()) {
        harness::fail(problem + " (" + std::string(role.name) + "); " + streams(run));
    }
    return run;
}

struct RoleRun {
    const Role& role;
    tempdir::TempDir home;
    process::RunResult run;
};

// The poll of every role at once, each in a home of its own with a queued message,
// so that a case lasts one poll, not one per role.
std::vector<RoleRun> poll_in_every_role(bool once, std::string_view pulse_interval,
                                        const std::vector<Message>& arrivals) {
    std::vector<tempdir::TempDir> homes;
    for (const Role& role : roles) {
        homes.push_back(home_with_queue(role));
    }
    const harness::CaseContext& context = harness::current_case();
    std::vector<std::future<process::RunResult>> polls;
    for (std::size_t index = 0; index < roles.size(); ++index) {
        polls.push_back(std::async(std::launch::async, [&, index] {
            // The program under test, its limits and the run log are the case's own.
            const harness::ScopedCaseContext same_case(context);
            return poll_while_messages_arrive(homes[index].path(), roles[index], once,
                                              pulse_interval, arrivals, context);
        }));
    }
    std::vector<RoleRun> runs;
    for (std::size_t index = 0; index < roles.size(); ++index) {
        process::RunResult run = polls[index].get();
        runs.push_back(RoleRun{roles[index], std::move(homes[index]), std::move(run)});
    }
    return runs;
}

// Kept in the inbox or written out: either way the recipient can still have it.
void expect_queue_kept(const fs::path& home, const process::RunResult& run,
                       const std::string& context) {
    const fs::path queued = perch_in_home(home) / "inbox" / "queued.msg";
    if (support::read_file(queued) != queued_body &&
        !support::contains(run.standard_output, queued_body)) {
        harness::fail("the message queued before the poll started was lost: neither left in " +
                      text::debug(queued) + " nor delivered" + context);
    }
}

std::string role_context(const Role& role, const process::RunResult& run) {
    return " (" + std::string(role.name) + "); " + streams(run);
}

// The context of a one-shot poll's run, once the run has ended as it must: with 0.
std::string ended_as_one_shot(const Role& role, const process::RunResult& run) {
    std::string context = role_context(role, run);
    harness::assert_eq(run.exit_code, 0,
                       "a one-shot poll must end with 0 after delivering a message" + context);
    return context;
}

}  // namespace

INTEGRATION_CASE(one_shot_poll_delivers_arriving_message_and_keeps_queue) {
    for (const auto& [role, home, run] :
         poll_in_every_role(true, "10",
                            {{".draft.msg", draft_body, Arrival::written},
                             {"arrived.msg", renamed_body, Arrival::renamed}})) {
        const std::string context = ended_as_one_shot(role, run);
        harness::assert_contains(
            run.standard_output, renamed_body,
            "the message that arrived while the poll listened must be written out" + context);
        harness::assert_not_contains(
            run.standard_output, draft_body,
            "a writer's temporary (a name starting with '.') must not be delivered" + context);
        harness::assert_not_contains(
            run.standard_output, "PULSE_TRIGGER",
            "a one-shot poll ends with its first message, before its pulse" + context);
        expect_queue_kept(home.path(), run, context);
    }
}

INTEGRATION_CASE(streaming_poll_delivers_every_arrival_until_its_pulse) {
    for (const auto& [role, home, run] :
         poll_in_every_role(false, "2",
                            {{".draft.msg", draft_body, Arrival::written},
                             {"written.msg", written_body, Arrival::written},
                             {"renamed.msg", renamed_body, Arrival::renamed},
                             {"written.msg", reused_name_body, Arrival::renamed}})) {
        const std::string context = role_context(role, run);
        const std::string& out = run.standard_output;

        harness::assert_eq(run.exit_code, 0,
                           "a poll without --once must end with 0 on its pulse" + context);
        for (const std::string_view body : {written_body, renamed_body}) {
            harness::assert_contains(out, body,
                                     "a poll without --once must deliver every message that "
                                     "arrives while it listens, not only the first" +
                                         context);
        }
        harness::assert_contains(out, reused_name_body,
                                 "a message that arrives under the name of one already "
                                 "delivered is a new message and must be written out" +
                                     context);
        harness::assert_not_contains(
            out, draft_body,
            "a writer's temporary (a name starting with '.') must not be delivered" + context);
        const std::size_t pulse = out.rfind("PULSE_TRIGGER");
        if (pulse == std::string::npos || pulse < out.find(written_body) ||
            pulse < out.find(renamed_body)) {
            harness::fail(
                "a poll without --once must keep listening after its messages and end "
                "on its pulse (PULSE_TRIGGER after them)" +
                context);
        }
        expect_queue_kept(home.path(), run, context);
    }
}

// A message too large for a reader to be asked to hold is no delivery unless it is
// written out: a one-shot poll writes it out, or leaves it and goes on to the next,
// but never ends as if it had delivered something. Larger than any message rook
// writes, it arrives first in every order a watch may report them in. The poll has
// no pulse interval, so a message is the only way for it to end.
INTEGRATION_CASE(one_shot_poll_ends_only_with_a_message_written_out) {
    const std::string oversized(17 * 1024 * 1024, 'o');
    const std::string oversized_sign(4096, 'o');
    for (const auto& [role, home, run] :
         poll_in_every_role(true, "",
                            {{"a-oversized.msg", oversized, Arrival::renamed},
                             {"arrived.msg", renamed_body, Arrival::renamed}})) {
        const std::string context = ended_as_one_shot(role, run);
        if (!support::contains(run.standard_output, renamed_body) &&
            !support::contains(run.standard_output, oversized_sign)) {
            harness::fail(
                "a one-shot poll must end only once it has written out a message; it wrote "
                "out neither the oversized message nor the one that arrived after it" +
                context);
        }
    }
}

// The perch was left by a listener that is gone, with a record whose text members
// are not text: reading it must not end the poll either. No process can have the
// recorded id: it lies above the largest pid the kernel allows.
INTEGRATION_CASE(poll_setup_keeps_queued_messages) {
    const tempdir::TempDir home = make_home();
    const fs::path perch = perch_in_home(home.path());
    make_directories(perch / "inbox");
    write_file(perch / "inbox" / "queued.msg", queued_body);
    write_file(perch / "ready", "");
    write_file(perch / "info.json",
               R"({"rook_id":"delivery-test","started":20260419,"mode":["listen"],)"
               R"("pid":2147483647,"session_id":{"a":1},"state":null})");

    process::Command command = sandbox_env(home.path());
    command.arg("poll").arg(std::string(agent_id)).arg("listen").arg("--once").arg("--setup");
    command.arg("--pulse-interval").arg("1");
    command.time_limit = std::chrono::seconds(20);
    const process::RunResult run = run_child(command, "failed to run rook poll --setup");
    const std::string context = "; " + streams(run);

    harness::assert_eq(run.exit_code, 0,
                       "a poll with --setup must set up its perch and listen, over a record "
                       "left by a gone listener too" +
                           context);
    expect_queue_kept(home.path(), run, context);
}

}  // namespace handoff_contract
