/*
 * Checks that a buffer is filled with random bytes over its whole length, for large, small and
 * empty requests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/random_bytes.hpp"

namespace {

std::vector<unsigned char> random_bytes(std::size_t size) {
    // Starts from zeros, so a part that was never filled stays recognisable.
    std::vector<unsigned char> bytes(size, 0);
    EXPECT_TRUE(platform::fill_random(bytes));
    return bytes;
}

// True for an empty span as well, so it says something only about spans with bytes in them.
bool all_zero(std::span<const unsigned char> bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](unsigned char byte) { return byte == 0; });
}

TEST(FillRandom, FillsTheWholeBufferAnewEachTime) {
    // Large enough that a source serving it in parts must be asked again.
    constexpr std::size_t size = 1024 * 1024;
    const std::vector<unsigned char> first = random_bytes(size);
    const std::vector<unsigned char> second = random_bytes(size);
    EXPECT_NE(first, second);
    // The tail is what a fill that stopped early would leave at zero. Random bytes give 32 zeros
    // with a chance of 1 in 2^256.
    EXPECT_FALSE(all_zero(std::span(first).last(32)));
    EXPECT_FALSE(all_zero(std::span(first).first(32)));
}

TEST(FillRandom, SmallAndEmptyRequestsSucceed) {
    // Two honest draws of 8 bytes agree once in 2^64.
    EXPECT_NE(random_bytes(8), random_bytes(8));
    EXPECT_TRUE(random_bytes(0).empty());
}

}  // namespace
