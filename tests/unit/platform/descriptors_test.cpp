/*
 * Checks two descriptor helpers: that a new pipe has close-on-exec set on both ends, and that
 * closing from a number upwards spares everything below it. The second would close descriptors the
 * test program needs, so it runs in a forked child that reports through its exit status.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/descriptors.hpp"
#include "posix/posix.hpp"

namespace {

bool close_on_exec(int fd) {
    const int flags = fcntl(fd, F_GETFD);
    // A failed fcntl gives -1, which has every bit set, so the sign is checked before the flag.
    return flags >= 0 && (flags & FD_CLOEXEC) != 0;
}

TEST(CloexecPipe, MarksBothEndsAndCarriesData) {
    auto pipe = platform::open_cloexec_pipe();
    ASSERT_TRUE(pipe) << pipe.error().message();
    EXPECT_TRUE(close_on_exec(pipe->read.get()));
    EXPECT_TRUE(close_on_exec(pipe->write.get()));
    ASSERT_EQ(write(pipe->write.get(), "x", 1), 1);
    // The reader sees the end of the data only once the write end is closed.
    pipe->write.reset();
    auto got = posix::read_to_end(pipe->read.get(), 16);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, "x");
}

// In a forked child (forked, not spawned: the call is meant for a child that has
// not exec'd): opens a descriptor at each of `numbers`, closes from `first` on, and
// exits 0 when exactly those below `first` are still open.
int closed_from_in_child(int first, const std::vector<int>& numbers) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDONLY);
        for (int number : numbers) {
            if (dup2(null, number) != number) {
                // Status 2 means the setup failed, 1 that a descriptor was in the wrong state.
                // _exit skips the exit handlers and buffered output copied from the parent.
                _exit(2);
            }
        }
        platform::close_descriptors_from(first);
        for (int number : numbers) {
            const bool open = fcntl(number, F_GETFD) >= 0;
            // With first 8 and numbers 5, 7, 8, 9 and 1000, the first two must still be open and
            // the other three closed.
            if (open != (number < first)) {
                _exit(1);
            }
        }
        _exit(0);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal has no exit status and gives -1, which also fails the test.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct CloseFromCase {
    const char* name;
    int first;
    std::vector<int> open;
};

class CloseDescriptorsFrom : public testing::TestWithParam<CloseFromCase> {};

TEST_P(CloseDescriptorsFrom, ClosesThoseFromTheFirstAndKeepsThoseBelow) {
    EXPECT_EQ(closed_from_in_child(GetParam().first, GetParam().open), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, CloseDescriptorsFrom,
    testing::Values(CloseFromCase{"AboveStandardError", 3, {3, 4, 9, 700}},
                    CloseFromCase{"FromTheMiddle", 8, {5, 7, 8, 9, 1000}},
                    CloseFromCase{"NothingOpenThatHigh", 1500, {5, 20}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
