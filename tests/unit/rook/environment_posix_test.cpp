// The environment a POSIX child of rook gets, built by the POSIX helper.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "posix/posix.hpp"

namespace {

TEST(WithVariable, ReplacesAnExistingEntryAndKeepsTheRest) {
    const std::vector<std::string> entries =
        posix::overlay_environment({"A=1", "ROOK_HANDOFF_CHILD=0", "ROOK_HANDOFF_CHILD_X=keep"},
                                   {{"ROOK_HANDOFF_CHILD", "1"}});
    EXPECT_EQ(entries, (std::vector<std::string>{"A=1", "ROOK_HANDOFF_CHILD_X=keep",
                                                 "ROOK_HANDOFF_CHILD=1"}));
}

}  // namespace
