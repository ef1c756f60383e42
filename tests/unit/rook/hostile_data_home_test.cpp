// What another user on the same machine can try against the files rook keeps on a
// POSIX system: links planted where rook writes or reads, loose modes, files that
// never end, handoff targets others can change. Windows has none of these as POSIX
// has them: no links under Wine, ACLs instead of modes, no FIFO in the file system.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "rook/file_io.hpp"
#include "rook/handoff_target.hpp"
#include "rook/info_record.hpp"
#include "rook/rookery.hpp"
#include "rook_sandbox.hpp"
#include "support/support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Both uses pass this id as owner and as group to chown, and both run only when the effective user
// is root, so the new owner is sure to differ from the caller.
constexpr uid_t nobody = 65534;

// Permission bits of the entry itself: lstat does not follow a link, so a link cannot borrow the
// mode of its target. The mask drops the file type and keeps setuid, setgid and sticky, so a
// regular file with st_mode 0100600 gives 0600 and a stray special bit would still show. If lstat
// fails, the zeroed struct makes the result 0 after the failure is recorded.
mode_t mode_of(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// The perch and the notes file are derived from the sandbox, so the sandbox must stay the first
// member. The notes lie in the home directory, outside the perch, and stand for a file that a
// planted link aims at.
class PlantedLink : public testing::Test {
protected:
    rook_test::Sandbox sandbox;
    rook::Perch perch = rook::perch_in(sandbox.rookery(), "victim");
    fs::path victim_file = sandbox.home() / "victims-notes.txt";

    void SetUp() override {
        // The links go into the perch directory and its inbox, so both have to exist before a test
        // body runs.
        ASSERT_TRUE(rook::lay_out(perch));
        rook_test::write_file(victim_file, "precious");
    }
};

// Both links are in place before the first write. A write that opened the path as it stands would
// follow the link and overwrite the notes, so the writer has to put a new file in place of the
// link.
TEST_F(PlantedLink, WritesReplaceTheLinkAndLeaveItsTargetAlone) {
    fs::create_symlink(victim_file, perch.ready_file());
    fs::create_symlink(victim_file, perch.info_file());
    ASSERT_TRUE(rook::mark_ready(perch));
    ASSERT_TRUE(rook::write_info(perch, rook::InfoRecord{}));
    EXPECT_EQ(rook_test::read_file(victim_file), "precious");
    // symlink_status looks at the entry itself. Plain is_regular_file(path) would follow a
    // surviving link to the notes and pass.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(perch.ready_file())));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(perch.info_file())));
    // The three entries are the inbox, the ready file and the info file; a leftover temporary
    // would make four.
    EXPECT_EQ(std::distance(fs::directory_iterator(perch.dir), fs::directory_iterator()), 3)
        << "a temporary was left behind";
}

TEST_F(PlantedLink, RecordsAndMessagesAreNotReadThroughALink) {
    // The target holds a record that would parse, so a refusal by read_info can come only from the
    // link and not from the text.
    rook_test::write_file(victim_file, R"({"rook_id":"victim","pid":1})");
    fs::create_symlink(victim_file, perch.info_file());
    fs::create_symlink(victim_file, perch.inbox() / "swapped.msg");
    EXPECT_FALSE(rook::read_info(perch));
    // Without a LastLink argument a link as the last component is refused; the BoundedRead tests
    // pass LastLink::follow to get the other behaviour.
    EXPECT_FALSE(rook::read_file(perch.inbox() / "swapped.msg", rook::max_message_size));
}

// Sets the umask for a scope. The mask belongs to the whole process, so the destructor must put
// the old one back, also when an ASSERT leaves the test early, or later tests would create files
// under it. Copying is deleted because each copy would restore the mask once more.
class Umask {
public:
    explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;
    ~Umask() { ::umask(previous_); }

private:
    mode_t previous_;
};

class PrivateModes : public testing::TestWithParam<mode_t> {};

TEST_P(PrivateModes, DirectoriesAre0700AndFiles0600WhateverTheUmask) {
    const rook_test::Sandbox sandbox;
    const rook::Perch perch = rook::perch_in(sandbox.rookery(), "reader");
    {
        // The object needs a name: an unnamed temporary would restore the mask at the end of this
        // statement. The sandbox is made before it, so only rook's own calls run under the mask.
        const Umask umask(GetParam());
        ASSERT_TRUE(rook::lay_out(perch));
        ASSERT_TRUE(rook::write_info(perch, rook::InfoRecord{}));
        ASSERT_TRUE(rook::mark_ready(perch));
    }
    // The data home and the rookery are checked too, since laying out a perch has to create these
    // parents on the way.
    for (const fs::path& dir : {sandbox.data_home(), sandbox.rookery(), perch.dir, perch.inbox()}) {
        EXPECT_EQ(mode_of(dir), 0700u) << dir;
    }
    EXPECT_EQ(mode_of(perch.info_file()), 0600u);
    EXPECT_EQ(mode_of(perch.ready_file()), 0600u);
}

// A umask only takes bits away. With 022 a directory asked for as 0777 becomes 0755, and with 0 it
// stays 0777, so both are too open unless rook asks for less. With 0277 even a request for 0700
// gives 0500, and 0600 gives 0400, so the mode passed at creation is not enough there.
INSTANTIATE_TEST_SUITE_P(Umasks, PrivateModes, testing::Values(022, 0, 0277));

// Only the owner is changed, and the environment carries nothing but the data home, so the refusal
// has to come from the ownership check. The message is read after ASSERT_FALSE, because a
// successful result has no error to show.
TEST(DataHome, OneOwnedByAnotherUserIsRefused) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a directory to another user";
    }
    const rook_test::Sandbox sandbox;
    fs::create_directories(sandbox.data_home());
    ASSERT_EQ(::chown(sandbox.data_home().c_str(), nobody, nobody), 0);
    rook::Environment environment;
    environment.data_home = sandbox.data_home();
    const rook::Result<fs::path> rookery = rook::rookery_of(environment);
    ASSERT_FALSE(rookery);
    EXPECT_TRUE(support::contains(rookery.error().message, "belongs to another user"))
        << rookery.error().message;
}

// The lambdas that fill plant capture nothing, which is what lets them convert to a plain function
// pointer. PrintTo makes gtest show the case by name instead of by its bytes.
struct HostileFile {
    const char* name;
    void (*plant)(const fs::path& at);
    friend void PrintTo(const HostileFile& c, std::ostream* out) { *out << c.name; }
};

class BoundedRead : public testing::TestWithParam<HostileFile> {};

// A FIFO would block a plain open; /dev/zero never ends.
TEST_P(BoundedRead, IsRefusedWithoutBlockingOrGrowing) {
    const rook_test::Sandbox sandbox;
    const fs::path file = sandbox.home() / "installed_plugins.json";
    GetParam().plant(file);
    // Following is allowed here, so the link to /dev/zero is not refused for being a link; what
    // lies at its end has to be the reason.
    EXPECT_FALSE(rook::read_file(file, rook::max_manifest_size, rook::LastLink::follow));
}

INSTANTIATE_TEST_SUITE_P(
    Files, BoundedRead,
    testing::Values(HostileFile{"fifo", [](const fs::path& at) { ::mkfifo(at.c_str(), 0600); }},
                    HostileFile{"link_to_dev_zero",
                                [](const fs::path& at) { fs::create_symlink("/dev/zero", at); }}),
    [](const testing::TestParamInfo<HostileFile>& info) { return info.param.name; });

// Each value spoils one property of an install directory that is otherwise acceptable, so a
// refusal points at that property.
enum class Loosened { directory_world_writable, file_world_writable, directory_owned_by_other };

struct LooseTarget {
    const char* name;
    Loosened how;
    friend void PrintTo(const LooseTarget& c, std::ostream* out) { *out << c.name; }
};

class UntrustedTarget : public testing::TestWithParam<LooseTarget> {};

TEST_P(UntrustedTarget, IsRefusedWithAOneLineReasonAndNoMarker) {
    if (GetParam().how == Loosened::directory_owned_by_other && ::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a directory to another user";
    }
    const rook_test::Sandbox sandbox;
    const fs::path running = sandbox.home() / "running" / "rook.exe";
    fs::create_directories(running.parent_path());
    rook_test::write_file(running, "running");
    const fs::path install = sandbox.home() / "install";
    fs::create_directories(install);
    rook_test::write_file(install / "rook.exe", "planted");
    switch (GetParam().how) {
        case Loosened::directory_world_writable:
            // The add option keeps the bits already there; the default would replace the whole
            // mode and leave others_write alone.
            fs::permissions(install, fs::perms::others_write, fs::perm_options::add);
            break;
        case Loosened::file_world_writable:
            fs::permissions(install / "rook.exe", fs::perms::others_write, fs::perm_options::add);
            break;
        case Loosened::directory_owned_by_other:
            ASSERT_EQ(::chown(install.c_str(), nobody, nobody), 0);
            break;
    }
    // The manifest names the install directory, which makes the loosened target the candidate that
    // handoff_target has to judge.
    sandbox.write_manifest_for(install);
    std::ostringstream refusals;
    EXPECT_FALSE(rook::handoff_target(sandbox.home(), running, refusals));
    const std::string line = refusals.str();
    // Exactly one newline means one complete line: none would leave it unfinished, and two would
    // let a reason spill into a line of its own.
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    // Programs that read the output look for words such as HANDOFF and DUPLICATE, so a refusal
    // must not contain them and pass for a handoff or a duplicate.
    for (const char* marker : {"HANDOFF", "trampoline", "DUPLICATE"}) {
        EXPECT_FALSE(support::contains(line, marker)) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, UntrustedTarget,
    testing::Values(LooseTarget{"directory_world_writable", Loosened::directory_world_writable},
                    LooseTarget{"file_world_writable", Loosened::file_world_writable},
                    LooseTarget{"directory_owned_by_other", Loosened::directory_owned_by_other}),
    [](const testing::TestParamInfo<LooseTarget>& info) { return info.param.name; });

}  // namespace
