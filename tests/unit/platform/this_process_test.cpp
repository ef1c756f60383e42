/*
 * Checks that the process id is not zero and stays equal between calls.
 */
#include <gtest/gtest.h>

#include "platform/this_process.hpp"

namespace {

TEST(ThisProcess, HasOneIdThatIsNotZero) {
    EXPECT_NE(platform::this_process_id(), platform::ProcessId{0});
    EXPECT_EQ(platform::this_process_id(), platform::this_process_id());
}

}  // namespace
