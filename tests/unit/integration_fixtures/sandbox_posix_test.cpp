// A path that is not UTF-8, which only a POSIX path can hold: a Windows path is
// UTF-16, and one made from such bytes is converted before the fixtures see it.
#include "handoff_integration/sandbox.hpp"

#include <gtest/gtest.h>

#include <string>

#include "harness/assertions.hpp"

namespace handoff_integration {
namespace {

TEST(ManifestFor, RefusesAPathItCannotWriteFaithfully) {
    try {
        (void)manifest_for("/tmp/bad\xff/x");
        ADD_FAILURE() << "a path that is not UTF-8 was written into the manifest";
    } catch (const harness::AssertionFailure& failure) {
        EXPECT_NE(std::string(failure.what()).find("is not valid UTF-8"), std::string::npos)
            << failure.what();
    }
}

}  // namespace
}  // namespace handoff_integration
