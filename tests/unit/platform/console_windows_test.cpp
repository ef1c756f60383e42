/*
 * Checks what the console functions say about standard output and how they write to it, by
 * pointing the process's standard handle at a pipe the test can read. The handle is shared by the
 * whole process, so each test that changes it puts the old one back.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "platform/console.hpp"
#include "platform/handle_windows.hpp"

namespace {

using platform::windows::UniqueHandle;

// Standard output led into a pipe for the test, and back where it was afterwards.
class OutputIntoAPipe : public testing::Test {
protected:
    void SetUp() override {
        HANDLE read = nullptr;
        HANDLE write = nullptr;
        // Writing and reading happen on one thread, so the pipe asks for a buffer of 65,536 bytes,
        // far more than a test writes; a full pipe would block the write.
        ASSERT_TRUE(CreatePipe(&read, &write, nullptr, 1 << 16));
        reader_.reset(read);
        writer_.reset(write);
        ASSERT_TRUE(SetStdHandle(STD_OUTPUT_HANDLE, writer_.get()));
    }
    void TearDown() override { SetStdHandle(STD_OUTPUT_HANDLE, before_); }

    std::string read_back(DWORD size) {
        std::string bytes(size, '\0');
        DWORD got = 0;
        // One read takes what is there, up to size. It would wait if the pipe were empty, so call
        // it only after a write.
        EXPECT_TRUE(ReadFile(reader_.get(), bytes.data(), size, &got, nullptr));
        bytes.resize(got);
        return bytes;
    }

    HANDLE before_ = GetStdHandle(STD_OUTPUT_HANDLE);
    UniqueHandle reader_;
    UniqueHandle writer_;
};

TEST_F(OutputIntoAPipe, IsOpenButNoTerminal) {
    EXPECT_TRUE(platform::standard_output_is_open());
    EXPECT_FALSE(platform::standard_output_is_terminal());
}

TEST_F(OutputIntoAPipe, GetsEveryByteWrittenStraightAway) {
    // The length is given because a plain C string would end at the null after the first line. The
    // lone \n and the \r\n must both come back untranslated.
    const std::string bytes("line one\n\0line two\r\n", 21);
    const auto written = platform::write_standard_output(bytes);
    ASSERT_TRUE(written) << written.error().message();
    EXPECT_EQ(read_back(static_cast<DWORD>(bytes.size())), bytes);
}

TEST_F(OutputIntoAPipe, WhoseReaderWentAwayFailsTheWrite) {
    platform::report_lost_output_as_errors();
    reader_.reset();
    const auto written = platform::write_standard_output("nobody reads this");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code.category(), std::system_category());
    EXPECT_TRUE(written.error().code.value() == ERROR_NO_DATA ||
                written.error().code.value() == ERROR_BROKEN_PIPE)
        << written.error().message();
}

TEST(StandardOutput, ThatIsClosedIsNotOpen) {
    const HANDLE before = GetStdHandle(STD_OUTPUT_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
    const bool open = platform::standard_output_is_open();
    // Put back before the check, so that a failure can still be printed.
    SetStdHandle(STD_OUTPUT_HANDLE, before);
    EXPECT_FALSE(open);
}

}  // namespace
