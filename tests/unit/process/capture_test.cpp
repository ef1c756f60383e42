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

// What a run keeps of `size` bytes of `byte`: all of them up to the bound, else
// both halves of the bound around the omission line.
std::string kept(std::size_t size, char byte) {
    constexpr std::size_t bound = process::kept_bytes_per_stream;
    if (size <= bound) {
        return std::string(size, byte);
    }
    return std::string(bound / 2, byte) + "\n[... " + std::to_string(size - bound) +
           " bytes omitted ...]\n" + std::string(bound - bound / 2, byte);
}

std::uint64_t dropped(std::size_t size) {
    return size > process::kept_bytes_per_stream ? size - process::kept_bytes_per_stream : 0;
}

// A child that fills one pipe before it writes a byte of the other blocks unless
// both are read while it runs; past the bound both are still read to their end.
TEST_P(ProcessStreamVolume, BothStreamsArriveApartAndWithinTheBound) {
    const Volume& volume = GetParam();
    process::RunResult result = run_to_end(child({volume.mode, std::to_string(volume.size)}));
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.standard_output, kept(volume.size, 'o'));
    EXPECT_EQ(result.standard_error, kept(volume.size, 'e'));
    EXPECT_EQ(result.output_bytes_dropped, dropped(volume.size));
    EXPECT_EQ(result.error_bytes_dropped, dropped(volume.size));
}

INSTANTIATE_TEST_SUITE_P(Streams, ProcessStreamVolume,
                         testing::Values(Volume{"output_first", "out-then-err", 40 << 20},
                                         Volume{"error_first", "err-then-out", 40 << 20},
                                         Volume{"at_the_bound", "out-then-err",
                                                process::kept_bytes_per_stream},
                                         Volume{"one_past_the_bound", "out-then-err",
                                                process::kept_bytes_per_stream + 1},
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
