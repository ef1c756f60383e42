#include <gtest/gtest.h>

#include <signal.h>

#include <optional>
#include <string>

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

struct Flood {
    const char* name;
    const char* mode;  // of the helper child, or "yes" for an endless writer
    std::size_t size;
    std::uint64_t limit;
    std::optional<process::Stream> over;
};

void PrintTo(const Flood& param, std::ostream* out) {
    *out << param.name;
}

class ProcessOutputLimit : public testing::TestWithParam<Flood> {};

// Past the limit the group is killed and nothing more is read: the stream written
// second never arrives.
TEST_P(ProcessOutputLimit, EndsTheChildOnceAStreamPassesIt) {
    const Flood& flood = GetParam();
    process::Command command = child({flood.mode, std::to_string(flood.size)});
    if (std::string(flood.mode) == "yes") {
        command.program = "/usr/bin/yes";
        command.args.clear();
    }
    command.output_limit = flood.limit;
    process::RunResult result = run_to_end(command);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.over_output_limit, flood.over);
    if (flood.over) {
        EXPECT_EQ(result.signal, SIGKILL);
        const std::string& second = *flood.over == process::Stream::standard_output
                                        ? result.standard_error
                                        : result.standard_output;
        EXPECT_EQ(second, "");
        EXPECT_EQ(result.leftover_group, nullptr);
    } else {
        EXPECT_EQ(result.exit_code, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Floods, ProcessOutputLimit,
    testing::Values(
        Flood{"output_past_it", "out-then-err", 4 << 20, 1 << 20, process::Stream::standard_output},
        Flood{"error_past_it", "err-then-out", 4 << 20, 1 << 20, process::Stream::standard_error},
        Flood{"at_it", "out-then-err", 1 << 20, 1 << 20, std::nullopt},
        Flood{"endless_at_the_default", "yes", 0, process::default_output_limit,
              process::Stream::standard_output}),
    [](const auto& info) { return info.param.name; });

}  // namespace
