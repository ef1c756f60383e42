/*
 * Watches the event's descriptor with poll to check that a raise from another thread wakes the
 * waiter, that the event then stays raised, that repeated raises do not block and that the
 * descriptor closes on exec. Each test gets a fresh event from the fixture.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>

#include <optional>
#include <thread>

#include "platform/wake_event.hpp"

namespace {

// A poll that times out returns 0, so the result is false; zero milliseconds asks for the present
// state without waiting.
bool is_raised(int fd, int milliseconds) {
    pollfd watched{fd, POLLIN, 0};
    return ::poll(&watched, 1, milliseconds) == 1 && (watched.revents & POLLIN) != 0;
}

class WakeEventTest : public testing::Test {
protected:
    void SetUp() override {
        auto made = platform::WakeEvent::create();
        ASSERT_TRUE(made) << made.error().message();
        event.emplace(std::move(made).value());
    }

    std::optional<platform::WakeEvent> event;
};

TEST_F(WakeEventTest, WakesAPollFromAnotherThreadAndStaysRaised) {
    EXPECT_FALSE(is_raised(event->ready_handle(), 0));
    std::thread raiser([this] { event->raise(); });
    EXPECT_TRUE(is_raised(event->ready_handle(), 10000));
    raiser.join();
    EXPECT_TRUE(is_raised(event->ready_handle(), 0));
}

// Raised far more often than a pipe holds bytes: a raise must never wait.
TEST_F(WakeEventTest, RaisingAgainNeverBlocks) {
    // Nothing reads from the event during the loop, so no raise can count on room being freed.
    for (int raised = 0; raised < 200000; ++raised) {
        event->raise();
    }
    EXPECT_TRUE(is_raised(event->ready_handle(), 0));
}

// Programs started meanwhile must not inherit it.
TEST_F(WakeEventTest, IsClosedOnExec) {
    const int flags = ::fcntl(event->ready_handle(), F_GETFD);
    ASSERT_GE(flags, 0);
    EXPECT_NE(flags & FD_CLOEXEC, 0);
}

}  // namespace
