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
#include "posix/posix.hpp"
#include "support/support.hpp"
#include "tempdir/temp_dir.hpp"

namespace {

// A child of this test: ended and reaped with the fixture.
class Child {
public:
    explicit Child(std::vector<std::string> argv) {
        const posix::ExecBlock block(argv);
        const posix::ExecBlock environment(std::vector<std::string>{});
        if (posix_spawn(&pid_, argv.front().c_str(), nullptr, nullptr, block.data(),
                        environment.data()) != 0) {
            throw std::runtime_error("cannot start " + argv.front());
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }

    pid_t pid() const { return pid_; }

    // Waits until it has ended, leaving it unreaped.
    void await_end() const {
        siginfo_t info{};
        ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT);
    }

private:
    pid_t pid_ = -1;
};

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
