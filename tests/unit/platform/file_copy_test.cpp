/*
 * Checks that copy_file_contents copies from the source's current offset to its end, into a file
 * or a pipe, and fails when the target cannot be written. SetUp leaves the source open at offset
 * 7, so the expected result is the text without its first seven bytes.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/descriptors.hpp"
#include "platform/file_copy_posix.hpp"
#include "platform_fixture.hpp"
#include "posix/posix.hpp"

namespace {

// Larger than one buffer of the copy, and not a multiple of it.
std::string content() {
    std::string text;
    // Counting upwards makes the text differ along its length, so a lost, repeated or swapped
    // block shows in the comparison.
    for (int i = 0; text.size() < 200'000; ++i) {
        text += std::to_string(i) + ' ';
    }
    return text;
}

class FileCopy : public platform_test::Scratch {
protected:
    void SetUp() override {
        platform_test::write_file(at("from"), text);
        from = posix::UniqueFd(open(at("from").c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(from);
        ASSERT_EQ(lseek(from.get(), skipped, SEEK_SET), skipped);
    }

    const std::string text = content();
    const off_t skipped = 7;
    posix::UniqueFd from;
};

TEST_F(FileCopy, CopiesFromTheOffsetToTheEndIntoAFile) {
    posix::UniqueFd to(open(at("to").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(to);
    // Leaves the target's offset at 5, so the copy must carry on from there and keep the head.
    ASSERT_EQ(write(to.get(), "head:", 5), 5);
    auto copied = platform::copy_file_contents(from.get(), to.get());
    ASSERT_TRUE(copied) << copied.error().message();
    to.reset();
    auto written = posix::read_to_end(
        posix::UniqueFd(open(at("to").c_str(), O_RDONLY | O_CLOEXEC)).get(), 1 << 20);
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, "head:" + text.substr(skipped));
}

// A pipe is no file the fast paths serve; the copy must still arrive whole.
TEST_F(FileCopy, CopiesIntoAPipe) {
    auto pipe = platform::open_cloexec_pipe();
    ASSERT_TRUE(pipe);
    std::string received;
    // The text is larger than a pipe usually holds, so without a reader at work the copy would
    // block.
    std::thread reader([&] {
        auto got = posix::read_to_end(pipe->read.get(), 1 << 20);
        received = got ? *got : "read failed";
    });
    auto copied = platform::copy_file_contents(from.get(), pipe->write.get());
    // Closed before the join, because the reader waits for the end of the data. The assert comes
    // after the join, as leaving with the thread unjoined would terminate the program.
    pipe->write.reset();
    reader.join();
    ASSERT_TRUE(copied) << copied.error().message();
    EXPECT_EQ(received, text.substr(skipped));
}

TEST_F(FileCopy, FailsIntoADescriptorNotOpenForWriting) {
    posix::UniqueFd read_only(open(at("from").c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_FALSE(platform::copy_file_contents(from.get(), read_only.get()));
}

}  // namespace
