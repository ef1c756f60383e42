#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/process_facts.hpp"
#include "support/spawned_process.hpp"
#include "support/support.hpp"
#include "tempdir/temp_dir.hpp"

namespace {

using Child = support::SpawnedProcess;

TEST(CommandLine, IsTheArgumentVectorTheProcessWasStartedWith) {
    const std::vector<std::string> argv{"/bin/sleep", "30"};
    const Child sleeper(argv);
    // Until exec has laid out the new program's arguments, Linux shows none.
    std::optional<std::vector<std::string>> seen;
    support::eventually([&] {
        seen = platform::command_line(sleeper.pid());
        return seen && !seen->empty();
    });
    EXPECT_EQ(seen, argv);
}

TEST(CommandLine, ReadsThisProcess) {
    const auto own = platform::command_line(::getpid());
    ASSERT_TRUE(own && !own->empty());
    EXPECT_NE(own->front().find("platform"), std::string::npos) << own->front();
}

TEST(CommandLine, IsUnknownForNoProcess) {
    EXPECT_FALSE(platform::command_line(INT_MAX));
}

TEST(IsZombie, TellsARunningProcessFromAnUnreapedEndedOne) {
    const Child sleeper({"/bin/sleep", "30"});
    EXPECT_EQ(platform::is_zombie(sleeper.pid()), false);
    const Child ended({"/bin/true"});
    ended.await_end();
    EXPECT_EQ(platform::is_zombie(ended.pid()), true);
}

TEST(IsZombie, IsUnknownForNoProcess) {
    EXPECT_FALSE(platform::is_zombie(INT_MAX).has_value());
}

struct ProgramName {
    const char* name;
    const char* file_name;
};

// A program name may look like the fields that the system lists after it.
class NamedSleeper : public testing::TestWithParam<ProgramName> {
protected:
    void SetUp() override {
        auto created = tempdir::TempDir::create("process-facts-");
        ASSERT_TRUE(created);
        dir_.emplace(std::move(created).value());
        program_ = dir_->path() / GetParam().file_name;
        std::filesystem::copy_file("/bin/sleep", program_);
    }

    std::optional<tempdir::TempDir> dir_;
    std::filesystem::path program_;
};

TEST_P(NamedSleeper, IsARunningChildOfThisProcess) {
    const Child sleeper({program_.string(), "30"});
    EXPECT_EQ(platform::parent_of(sleeper.pid()), ::getpid());
    EXPECT_EQ(platform::is_zombie(sleeper.pid()), false);
}

INSTANTIATE_TEST_SUITE_P(Names, NamedSleeper,
                         testing::Values(ProgramName{"plain", "sleeper"},
                                         ProgramName{"like_later_fields", "x) Z 1 (y"}),
                         [](const testing::TestParamInfo<ProgramName>& info) {
                             return info.param.name;
                         });

TEST(ParentOf, OfThisProcessIsItsParent) {
    EXPECT_EQ(platform::parent_of(::getpid()), ::getppid());
}

TEST(ParentOf, IsUnknownForNoProcess) {
    EXPECT_FALSE(platform::parent_of(INT_MAX).has_value());
}

}  // namespace
