#include <gtest/gtest.h>

#include "child_program.hpp"

namespace {

using process_test::child;
using process_test::run_to_end;

struct Volume {
    const char* name;
    const char* mode;
    std::size_t size;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const Volume& param, std::ostream* out) {
    *out << param.name;
}

class ProcessStreamVolume : public testing::TestWithParam<Volume> {};

// A child that fills one pipe before it writes a byte of the other blocks unless
// both are read while it runs.
TEST_P(ProcessStreamVolume, BothStreamsArriveWholeAndApart) {
    const Volume& volume = GetParam();
    process::RunResult result = run_to_end(child({volume.mode, std::to_string(volume.size)}));
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.standard_output, std::string(volume.size, 'o'));
    EXPECT_EQ(result.standard_error, std::string(volume.size, 'e'));
}

INSTANTIATE_TEST_SUITE_P(Streams, ProcessStreamVolume,
                         testing::Values(Volume{"output_first", "out-then-err", 4 << 20},
                                         Volume{"error_first", "err-then-out", 4 << 20},
                                         Volume{"one_byte", "out-then-err", 1},
                                         Volume{"nothing", "out-then-err", 0}),
                         [](const auto& info) { return info.param.name; });

TEST(ProcessCapture, InvalidUtf8IsReplacedPerMaximalSubpart) {
    process::RunResult result = run_to_end(child({"invalid-utf8"}));
    EXPECT_EQ(result.standard_output, "a\uFFFDb\uFFFD");
    EXPECT_EQ(result.standard_error, "\uFFFD\uFFFDz");
}

// End of file on one stream is not the end of the child.
TEST(ProcessCapture, ChildThatClosesOutputEarlyIsFollowedToItsEnd) {
    process::RunResult result = run_to_end(child({"close-stdout"}));
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.standard_output, "early");
    EXPECT_EQ(result.standard_error, "late");
}

}  // namespace
