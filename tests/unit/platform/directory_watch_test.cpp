/*
 * Checks which files DirectoryWatch reports as arrived and when it declares its directory gone,
 * using real changes on disk. The arrival tests open the watch before they touch the directory,
 * because names present at the opening do not count. gather then adds up the reports of many short
 * waits until a predicate holds or the time is up, as a change may show in any of them.
 */
#include <algorithm>
#include <chrono>
#include <functional>

#include "platform/directory_watch.hpp"
#include "platform_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using platform_test::write_file;

class DirectoryWatching : public platform_test::Scratch {
protected:
    // The Scratch base is built before this member, so at() can already be used here.
    fs::path dir = at("watched");

    void SetUp() override { fs::create_directory(dir); }

    platform::DirectoryWatch open() const {
        auto watch = platform::DirectoryWatch::open(dir);
        if (!watch) {
            // A gtest ASSERT works only in functions returning void, so this one throws, which
            // gtest reports as a failure of the test.
            throw std::runtime_error(watch.error().message());
        }
        return std::move(watch).value();
    }

    // Everything the watch reports until `done` holds or `limit` passes (the limit only
    // keeps a fault from hanging the test).
    static platform::DirectoryActivity gather(
        platform::DirectoryWatch& watch, std::chrono::milliseconds limit,
        const std::function<bool(const platform::DirectoryActivity&)>& done) {
        platform::DirectoryActivity all;
        const auto deadline = Clock::now() + limit;
        // The predicate is asked before the first wait and after each later one, so a change
        // already reported costs no further waiting.
        while (!done(all) && Clock::now() < deadline) {
            platform::DirectoryActivity some = watch.wait(100ms);
            all.arrived.insert(all.arrived.end(), some.arrived.begin(), some.arrived.end());
            // Both flags stay set once any wait has reported them, even if later waits do not.
            all.lost_track = all.lost_track || some.lost_track;
            all.gone = all.gone || some.gone;
        }
        return all;
    }

    static auto arrival_of(const std::string& name) {
        // The name is captured by value, since the returned function outlives the argument.
        // Counting above zero accepts a file that is reported more than once.
        return [name](const platform::DirectoryActivity& activity) {
            return std::count(activity.arrived.begin(), activity.arrived.end(), name) > 0;
        };
    }

    static bool is_gone(const platform::DirectoryActivity& activity) { return activity.gone; }
};

TEST_F(DirectoryWatching, NamesPresentAtOpenHaveNotArrived) {
    write_file(dir / "old.msg", "old");
    platform::DirectoryWatch watch = open();
    // The predicate never holds, so the full 400ms pass: that nothing arrives can only be seen by
    // waiting.
    const auto activity = gather(watch, 400ms, [](const auto&) { return false; });
    EXPECT_TRUE(activity.arrived.empty()) << activity.arrived.front();
    EXPECT_FALSE(activity.gone);
}

struct ArrivalCase {
    const char* name;
    // Gets the watched directory and a path beside it in the same scratch area, from which a file
    // can be renamed into place.
    std::function<void(const fs::path& dir, const fs::path& outside)> deliver;
};

class Arrivals : public DirectoryWatching, public testing::WithParamInterface<ArrivalCase> {};

TEST_P(Arrivals, ReportTheFileByItsName) {
    platform::DirectoryWatch watch = open();
    GetParam().deliver(dir, at("outside"));
    const auto activity = gather(watch, 10s, arrival_of("new.msg"));
    EXPECT_TRUE(arrival_of("new.msg")(activity));
    EXPECT_FALSE(activity.gone);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, Arrivals,
    testing::Values(
        ArrivalCase{"written_in_place",
                    [](const fs::path& dir, const fs::path&) { write_file(dir / "new.msg", "hi"); }},
        ArrivalCase{"moved_in",
                    [](const fs::path& dir, const fs::path& outside) {
                        write_file(outside, "hi");
                        // The file is already complete when its name appears, so there is no write
                        // inside the watched directory to notice, only the move.
                        fs::rename(outside, dir / "new.msg");
                    }},
        ArrivalCase{"temporary_renamed",
                    [](const fs::path& dir, const fs::path&) {
                        // The temporary name may be reported as well; the test asks only that the
                        // final name is among the arrivals.
                        write_file(dir / ".new.msg.tmp", "hi");
                        fs::rename(dir / ".new.msg.tmp", dir / "new.msg");
                    }}),
    [](const testing::TestParamInfo<ArrivalCase>& info) { return info.param.name; });

TEST_F(DirectoryWatching, AFileTakenAwayAndMadeAgainArrivesAgain) {
    platform::DirectoryWatch watch = open();
    write_file(dir / "again.msg", "first");
    // The first arrival is collected before the file is removed. The second gather starts from an
    // empty sum, so it needs a fresh report of the same name.
    ASSERT_TRUE(arrival_of("again.msg")(gather(watch, 10s, arrival_of("again.msg"))));
    fs::remove(dir / "again.msg");
    write_file(dir / "again.msg", "second, longer");
    EXPECT_TRUE(arrival_of("again.msg")(gather(watch, 10s, arrival_of("again.msg"))));
}

TEST_F(DirectoryWatching, EndsWhenTheDirectoryIsRemoved) {
    platform::DirectoryWatch watch = open();
    fs::remove_all(dir);
    // Stops as soon as the end is reported; the 10s are used up only if it never is.
    EXPECT_TRUE(gather(watch, 10s, is_gone).gone);
}

// A directory made in its place is another one: the watch must not carry over to it.
TEST_F(DirectoryWatching, EndsWhenTheDirectoryIsMovedAwayAndReplaced) {
    platform::DirectoryWatch watch = open();
    fs::rename(dir, at("moved"));
    // The path exists again before the watch is asked, so looking at the path alone would not
    // reveal the change.
    fs::create_directory(dir);
    EXPECT_TRUE(gather(watch, 10s, is_gone).gone);
}

TEST_F(DirectoryWatching, OpeningAMissingDirectoryFails) {
    const auto watch = platform::DirectoryWatch::open(at("none"));
    ASSERT_FALSE(watch);
    // The error carries the system's code, which compares equal to the portable std::errc value.
    EXPECT_EQ(watch.error().code, std::errc::no_such_file_or_directory);
}

}  // namespace
