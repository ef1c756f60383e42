/*
 * Drives posix::read_to_end over real pipes: content that exactly meets the limit, content one
 * byte past it, and a descriptor that is not open. FilledPipe writes from its own thread because
 * content larger than the pipe's buffer would block a writer that nobody reads yet. The test
 * thread reads through fd() until the writer closes its end.
 */
#include "posix/posix.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// A pipe whose writing end a thread fills with `content` and closes, so the reader
// meets the data in several reads and then the end.
class FilledPipe {
public:
    explicit FilledPipe(std::string content) {
        int ends[2];
        if (::pipe(ends) != 0) {
            throw std::system_error(errno, std::system_category(), "pipe");
        }
        read_end_ = posix::UniqueFd(ends[0]);
        writer_ = std::jthread([fd = ends[1], content = std::move(content)] {
            const posix::UniqueFd write_end(fd);
            std::size_t done = 0;
            while (done < content.size()) {
                const ssize_t put = ::write(write_end.get(), content.data() + done,
                                            content.size() - done);
                if (put <= 0) {
                    return;
                }
                done += static_cast<std::size_t>(put);
            }
        });
    }

    int fd() const { return read_end_.get(); }

private:
    // Declared before the thread and so destroyed after it: the jthread joins while the read end
    // is still open.
    posix::UniqueFd read_end_;
    std::jthread writer_;
};

TEST(ReadToEnd, GivesEverythingUpToTheEnd) {
    const std::string content(200 * 1024, 'x');
    const FilledPipe pipe(content);
    // The limit is inclusive: 204800 bytes pass under a limit of 204800.
    const auto read = posix::read_to_end(pipe.fd(), content.size());
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_EQ(read.value(), content);
}

TEST(ReadToEnd, MoreThanTheLimitIsAnError) {
    const FilledPipe pipe(std::string(100 * 1024, 'x'));
    const auto read = posix::read_to_end(pipe.fd(), 100 * 1024 - 1);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().code, std::errc::file_too_large);
}

TEST(ReadToEnd, AClosedDescriptorIsAnError) {
    const auto read = posix::read_to_end(-1, 10);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().code, std::errc::bad_file_descriptor);
}

}  // namespace
