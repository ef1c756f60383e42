#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/descriptors.hpp"
#include "posix/spawn_actions.hpp"
#include "platform_fixture.hpp"
#include "posix/posix.hpp"
#include "support/support.hpp"

namespace {

using Plan = std::function<void(posix::SpawnFileActions&, posix::SpawnAttributes&)>;

// A number other than 0 means that the child was not started. Its exit status is not kept, so
// tests judge it by the output.
struct Spawned {
    int error_number = 0;
    std::string output;
};

// Runs `argv` with its standard output on a pipe, after `plan` has added to the
// spawn plan; what it printed, once it has ended.
// posix_spawn itself, not platform::spawn: the actions under test are pieces of the
// plan that platform::spawn makes, tried here one at a time.
Spawned spawn_with(const std::vector<std::string>& argv, const Plan& plan) {
    auto pipe = platform::open_cloexec_pipe();
    if (!pipe) {
        return {pipe.error().code.value(), ""};
    }
    posix::SpawnFileActions actions;
    posix::SpawnAttributes attributes;
    // File actions run in the order added, so the pipe is on standard output before anything the
    // plan adds. The copy made by dup2 stays open across exec, while both pipe ends close there.
    posix_spawn_file_actions_adddup2(actions.get(), pipe->write.get(), STDOUT_FILENO);
    plan(actions, attributes);
    const posix::ExecBlock block(argv);
    // The child gets an empty environment, so nothing in the caller's can sway its output.
    const posix::ExecBlock environment(std::vector<std::string>{});
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv.front().c_str(), actions.get(), attributes.get(),
                               block.data(), environment.data());
    // As long as this process held the write end, the read below would never reach its end.
    pipe->write.reset();
    if (rc != 0) {
        return {rc, ""};
    }
    // Read before waiting: a child blocked on a full pipe would never end.
    auto output = posix::read_to_end(pipe->read.get(), 1 << 20);
    int status = 0;
    // A signal may interrupt the wait; only then is it repeated.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return {0, output ? *output : "read failed"};
}

// A failed assertion returns from this function only, so the spawn still goes ahead while the test
// is marked as failed.
void close_inherited(posix::SpawnFileActions& actions, posix::SpawnAttributes& attributes) {
    ASSERT_TRUE(platform::close_inherited_descriptors(actions, attributes));
}

void nothing(posix::SpawnFileActions&, posix::SpawnAttributes&) {}

// A marker and not a descriptor: the real number depends on the limit and is worked out when the
// test runs.
constexpr int highest_allowed = -1;

// The highest descriptor number this process may open, within the range that a
// back end is expected to look at.
int highest_descriptor() {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    // Numbers start at 0, so a limit of 1024 gives 1023. An unlimited or larger limit is cut to
    // 65536 and gives 65535.
    return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 65536) - 1);
}

// A descriptor as a calling shell would leave it: open without close-on-exec, at
// the lowest free number from `at` on.
posix::UniqueFd leaked_descriptor(int at) {
    posix::UniqueFd null(open("/dev/null", O_RDONLY | O_CLOEXEC));
    // F_DUPFD makes a copy without close-on-exec, and the original closes on return. If the
    // original itself took 3, a request for 3 yields a higher number, so callers must use the one
    // returned.
    return posix::UniqueFd(
        fcntl(null.get(), F_DUPFD, at == highest_allowed ? highest_descriptor() : at));
}

// Where to leak a descriptor, whether the plan closes it, and whether the child should then see
// it.
struct InheritanceCase {
    const char* name;
    int leaked_at;
    bool close_inherited;
    bool inherited;
};

class SpawnClosesInherited : public testing::TestWithParam<InheritanceCase> {};

TEST_P(SpawnClosesInherited, LeavesTheChildNoDescriptorAboveStandardError) {
    const InheritanceCase& c = GetParam();
    const posix::UniqueFd leaked = leaked_descriptor(c.leaked_at);
    // Also fails where the limit on open files is too low for the number asked, such as 4000 under
    // a limit of 1024.
    ASSERT_TRUE(leaked);
    const Spawned child =
        spawn_with({LIST_OPEN_DESCRIPTORS}, c.close_inherited ? Plan(close_inherited) : nothing);
    ASSERT_EQ(child.error_number, 0);
    // Commas are put around both sides so that only whole numbers match: 4 is not found in
    // ",3,14,".
    if (c.inherited) {
        // With whatever else the test's own caller left open.
        EXPECT_TRUE(support::contains("," + child.output + ",",
                                      "," + std::to_string(leaked.get()) + ","))
            << child.output;
    } else {
        EXPECT_EQ(child.output, "");
    }
}

// The case without the action is the control: it shows that the descriptor really leaks and that
// the listing would reveal it.
INSTANTIATE_TEST_SUITE_P(
    Descriptors, SpawnClosesInherited,
    testing::Values(InheritanceCase{"LowWithoutTheAction", 3, false, true},
                    InheritanceCase{"Low", 3, true, false},
                    InheritanceCase{"High", 4000, true, false},
                    InheritanceCase{"Highest", highest_allowed, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SpawnClosesInherited, KeepsTheFlagsAlreadySet) {
    posix::SpawnFileActions actions;
    posix::SpawnAttributes attributes;
    // Set beforehand, because closing may need a flag of its own and must add it to these, not
    // replace them.
    ASSERT_EQ(posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETPGROUP), 0);
    ASSERT_TRUE(platform::close_inherited_descriptors(actions, attributes));
    short flags = 0;
    ASSERT_EQ(posix_spawnattr_getflags(attributes.get(), &flags), 0);
    EXPECT_TRUE(flags & POSIX_SPAWN_SETPGROUP);
}

class SpawnChangesDirectory : public platform_test::Scratch {};

TEST_F(SpawnChangesDirectory, StartsTheChildThere) {
    // pwd prints the real path here, so links in the scratch path have to be resolved before
    // comparing.
    const std::filesystem::path place = std::filesystem::canonical(scratch.path());
    const Spawned child = spawn_with({"/bin/pwd"}, [&](auto& actions, auto&) {
        ASSERT_TRUE(platform::change_directory(actions, place));
    });
    ASSERT_EQ(child.error_number, 0);
    EXPECT_EQ(child.output, place.string() + "\n");
}

TEST_F(SpawnChangesDirectory, FailsTheSpawnForAMissingDirectory) {
    const Spawned child = spawn_with({"/bin/pwd"}, [&](auto& actions, auto&) {
        // Adding the action succeeds even though the directory is missing; the error appears only
        // when the spawn carries it out.
        ASSERT_TRUE(platform::change_directory(actions, at("missing")));
    });
    EXPECT_EQ(child.error_number, ENOENT);
}

}  // namespace
