#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <optional>
#include <string>

#include "platform/child_exit.hpp"
#include "platform_fixture.hpp"
#include "support/spawned_process.hpp"

namespace {

using support::SpawnedProcess;

bool ready_within(int fd, int milliseconds) {
    pollfd watched{fd, POLLIN, 0};
    return ::poll(&watched, 1, milliseconds) == 1 && (watched.revents & POLLIN) != 0;
}

struct Ending {
    const char* name;
    bool killed;  // else it exits by itself with status 3
};

class ChildExitWatch : public platform_test::Scratch, public testing::WithParamInterface<Ending> {};

INSTANTIATE_TEST_SUITE_P(Endings, ChildExitWatch,
                         testing::Values(Ending{"ExitsByItself", false}, Ending{"IsKilled", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Ready once the child has ended and not before, and the child is left for its owner
// to reap with its status intact.
TEST_P(ChildExitWatch, IsReadyOnlyOnceTheChildEndedAndLeavesItUnreaped) {
    SpawnedProcess child(support::wait_for_file(at("end").string(), "exit 3"));
    std::optional<platform::ChildExit> watch;
    {
        auto made = platform::ChildExit::watch(child.handle());
        ASSERT_TRUE(made) << made.error().message();
        watch.emplace(std::move(made).value());
    }
    EXPECT_FALSE(ready_within(watch->ready_handle(), 100)) << "ready while the child runs";
    if (GetParam().killed) {
        ASSERT_EQ(::kill(child.pid(), SIGKILL), 0);
    } else {
        platform_test::write_file(at("end"), "");
    }
    ASSERT_TRUE(ready_within(watch->ready_handle(), 10000));
    EXPECT_TRUE(ready_within(watch->ready_handle(), 0)) << "readiness did not last";
    watch.reset();
    const std::optional<int> status = child.reap_if_ended();
    ASSERT_TRUE(status) << "the child was reaped by its watch";
    if (GetParam().killed) {
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL);
    } else {
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 3);
    }
}

// A watch released right after the owner killed the child, before the end shows:
// the release neither hangs nor leaves anything running, and the owner reaps after.
TEST(ChildExit, IsReleasedRightAfterTheChildWasKilled) {
    SpawnedProcess child({"/bin/sleep", "30"});
    auto watch = platform::ChildExit::watch(child.handle());
    ASSERT_TRUE(watch) << watch.error().message();
    ASSERT_EQ(::kill(child.pid(), SIGKILL), 0);
    { const platform::ChildExit released = std::move(watch).value(); }
    child.reap_now();
}

}  // namespace
