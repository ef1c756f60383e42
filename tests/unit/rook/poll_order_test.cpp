/*
 * Pins down the order in which the poll command decides what to do: refuse a bad id, guard a perch
 * that is already held, hand off to another executable, and only then listen. The table-driven
 * test builds a sandbox from a few flags, runs the command in-process and compares the exit code
 * and the marker it prints. The remaining tests check that a bad id leaves no trace on disk and
 * what a finished poll leaves in its perch. A pulse interval of zero lets a poll that reaches
 * listening return at once.
 */
#include <gtest/gtest.h>

#include "invocation_fixture.hpp"
#include "platform/this_process.hpp"
#include "rook/poll_command.hpp"
#include "rook_children.hpp"
#include "support/live_child.hpp"

namespace {

namespace fs = std::filesystem;

// The four flags are the whole situation a poll finds; exit_code and marker are what it must
// answer.
struct OrderCase {
    const char* name;
    bool perch_held;
    bool handoff_child;
    bool under_wrapper;
    bool newer_executable;
    int exit_code;
    const char* marker;  // on standard error, or PULSE_TRIGGER on standard output
    friend void PrintTo(const OrderCase& c, std::ostream* out) { *out << c.name; }
};

class PollCheckOrder : public testing::TestWithParam<OrderCase> {};

// Everything up to listening runs in-process; a root relay would start a program and
// is covered end to end.
TEST_P(PollCheckOrder, DecidesBetweenGuardHandoffAndListening) {
    const OrderCase& c = GetParam();
    const rook_test::Sandbox sandbox;
    // The running executable is only a path until a file is written there, and its content differs
    // from that of the installed one, so the two can be told apart.
    rook::Invocation invocation = rook_test::invocation_in(sandbox);
    invocation.environment.handoff_child = c.handoff_child;
    invocation.environment.under_wrapper = c.under_wrapper;
    fs::create_directories(invocation.running_executable->parent_path());
    rook_test::write_file(*invocation.running_executable, "running");
    if (c.newer_executable) {
        const fs::path install = sandbox.home() / "install";
        fs::create_directories(install);
        rook_test::write_file(install / "rook.exe", "newer");
        // The manifest leads the poll to the install directory. Without the flag there is no
        // manifest, hence no handoff.
        sandbox.write_manifest_for(install);
    }
    const char* id = "order-test";
    // A sleeping child of this test stands for the listener that holds the perch.
    const rook_test::Program sleeper = rook_test::sleeper();
    // It has to outlive run_poll: if the child ended sooner, the perch would no longer count as
    // held and the guard would let the poll through.
    const support::LiveChild listener(sleeper.path, sleeper.arguments);
    if (c.perch_held) {
        sandbox.make_perch(id, listener.pid());
        // A message already in the inbox shows whether a poll that meets a held perch leaves the
        // queue alone, be it refused, handed off or let through.
        rook_test::write_file(sandbox.rookery() / id / "inbox" / "queued.msg", "keep");
    }

    rook_test::Captured captured;
    rook::PollRequest request;
    request.id = id;
    // One round with no waiting time, so the cases that listen end with a pulse instead of
    // blocking the test.
    request.once = true;
    request.pulse_interval = 0;
    EXPECT_EQ(rook::run_poll(request, invocation, captured.io()), c.exit_code)
        << "stderr: " << captured.err.str();

    const std::string marker = c.marker;
    // str() returns a temporary, and binding it to a const reference keeps it alive to the end of
    // the test.
    const std::string& stream = marker == "PULSE_TRIGGER" ? captured.out.str() : captured.err.str();
    EXPECT_NE(stream.find(marker), std::string::npos)
        << "stdout: " << captured.out.str() << " stderr: " << captured.err.str();
    EXPECT_EQ(captured.err.str().find("target="), std::string::npos) << captured.err.str();
    if (c.perch_held) {
        EXPECT_TRUE(rook_test::exists(sandbox.rookery() / id / "inbox" / "queued.msg"));
    }
}

// The rows show which check wins. With a held perch and a newer executable, a poll that is no
// handoff child stops at the guard with 1, while a child passes the guard and ends with 42. A
// child under the wrapper still gives 42, so being a child is looked at before the wrapper. Under
// the wrapper alone a newer executable gives 2, and without one the poll listens and returns 0.
INSTANTIATE_TEST_SUITE_P(
    Roles, PollCheckOrder,
    testing::Values(
        OrderCase{"guard_refuses_a_root", true, false, false, false, 1, "DUPLICATE:order-test"},
        OrderCase{"guard_comes_before_a_relay", true, false, false, true, 1, "DUPLICATE:"},
        OrderCase{"guard_refuses_under_wrapper", true, false, true, true, 1, "DUPLICATE:"},
        OrderCase{"child_passes_the_guard", true, true, false, false, 0, "PULSE_TRIGGER"},
        OrderCase{"child_with_handoff_bubbles", true, true, false, true, 42,
                  "HANDOFF_BUBBLE:order-test"},
        OrderCase{"child_bubbles_even_under_wrapper", false, true, true, true, 42,
                  "HANDOFF_BUBBLE:order-test"},
        OrderCase{"wrapper_defers_to_handoff", false, false, true, true, 2,
                  "HANDOFF_DEFER:order-test"},
        OrderCase{"wrapper_alone_listens", false, false, true, false, 0, "PULSE_TRIGGER"},
        OrderCase{"root_without_handoff_listens", false, false, false, false, 0, "PULSE_TRIGGER"}),
    [](const testing::TestParamInfo<OrderCase>& info) { return info.param.name; });

// The id or the parent is bad; parent stays empty where the id alone is on trial.
struct BadId {
    const char* name;
    std::string id;
    std::optional<std::string> parent;
    friend void PrintTo(const BadId& c, std::ostream* out) { *out << c.name; }
};

class PollRefusesIds : public testing::TestWithParam<BadId> {};

// The sandbox does not create the data home, so its absence afterwards proves that the ids were
// checked before any directory was laid out. Ids become path components, and one like ../../escape
// would lead out of the rookery.
TEST_P(PollRefusesIds, BeforeTouchingTheFileSystem) {
    const rook_test::Sandbox sandbox;
    rook_test::Captured captured;
    rook::PollRequest request;
    request.id = GetParam().id;
    request.parent = GetParam().parent;
    request.pulse_interval = 0;
    EXPECT_EQ(rook::run_poll(request, rook_test::invocation_in(sandbox), captured.io()),
              rook::exit_code::usage);
    EXPECT_NE(captured.err.str().find("invalid agent id"), std::string::npos) << captured.err.str();
    EXPECT_FALSE(rook_test::exists(sandbox.data_home()));
}

// The last case has a valid id, so only the parent can cause the refusal.
INSTANTIATE_TEST_SUITE_P(Ids, PollRefusesIds,
                         testing::Values(BadId{"dotdot", "..", std::nullopt},
                                         BadId{"slash", "../../escape", std::nullopt},
                                         BadId{"empty", "", std::nullopt},
                                         BadId{"bad_parent", "ok", ".."}),
                         [](const testing::TestParamInfo<BadId>& info) { return info.param.name; });

// The inbox is filled before the poll starts, as if a message had arrived while nobody listened.
// Setting up the perch must neither empty it nor consume the message.
TEST(PollListening, SetupKeepsTheQueueAndTheClaimIsReleased) {
    const rook_test::Sandbox sandbox;
    const fs::path perch = sandbox.rookery() / "setup-test";
    fs::create_directories(perch / "inbox");
    rook_test::write_file(perch / "inbox" / "queued.msg", "waiting");
    rook_test::Captured captured;
    rook::PollRequest request;
    request.id = "setup-test";
    request.setup = true;
    request.session_id = "s-1";
    request.pulse_interval = 0;
    ASSERT_EQ(rook::run_poll(request, rook_test::invocation_in(sandbox), captured.io()), 0);
    EXPECT_EQ(rook_test::read_file(perch / "inbox" / "queued.msg"), "waiting");
    // The ready file is the claim and is gone once the poll returns; info.json stays behind and
    // can be inspected.
    EXPECT_FALSE(rook_test::exists(perch / "ready"));
    const std::string info = rook_test::read_file(perch / "info.json");
    // The poll ran inside this test, so the recorded pid is that of the test process. The search
    // string has no space after the colon and relies on the compact form of the record.
    EXPECT_NE(info.find("\"pid\":" + std::to_string(platform::this_process_id())),
              std::string::npos)
        << info;
    EXPECT_NE(info.find("\"session_id\":\"s-1\""), std::string::npos) << info;
}

// The second check matters as much as the first: a child perch must not also appear at the top
// level, where it would look like an independent agent.
TEST(PollListening, ParentNestsThePerch) {
    const rook_test::Sandbox sandbox;
    rook_test::Captured captured;
    rook::PollRequest request;
    request.id = "child";
    request.parent = "agent";
    request.pulse_interval = 0;
    ASSERT_EQ(rook::run_poll(request, rook_test::invocation_in(sandbox), captured.io()), 0);
    EXPECT_TRUE(rook_test::exists(sandbox.rookery() / "agent" / "nested" / "child" / "info.json"));
    EXPECT_FALSE(rook_test::exists(sandbox.rookery() / "child"));
}

}  // namespace
