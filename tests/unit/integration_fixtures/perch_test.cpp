/*
 * Checks the directory that stands for a listening rook: an empty inbox, an empty ready file and
 * an info.json that names this test process as its holder. info_record gives the text of that
 * file, and make_perch lays all of it out under .bix/rookery in a home from make_home. The home
 * must outlive the perch, since its directory goes away with its owner.
 */
#include "handoff_integration/perch.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "handoff_integration/sandbox.hpp"
#include "platform/this_process.hpp"
#include "support/support.hpp"

namespace handoff_integration {
namespace {

namespace fs = std::filesystem;
using support::entries_of;
using support::read_file;

TEST(InfoRecord, IsByteExact) {
    // Compared as text and not as parsed JSON, so the order of the keys and the lack of spaces are
    // fixed too.
    EXPECT_EQ(info_record("dup-bypass-test", 4242),
              R"({"rook_id":"dup-bypass-test","started":"2026-04-19T00:00:00Z","mode":"listen",)"
              R"("pid":4242,"session_id":"test","state":"listener"})");
}

TEST(MakePerch, LaysOutAListenerHeldByThisProcess) {
    const tempdir::TempDir home = make_home();
    const fs::path perch = make_perch(home.path(), "inbox-preserve-test");

    EXPECT_EQ(perch, home.path() / ".bix" / "rookery" / "inbox-preserve-test");
    // The whole set is compared, so a stray extra entry fails the test as well.
    EXPECT_EQ(entries_of(perch), (std::set<std::string>{"inbox", "ready", "info.json"}));
    EXPECT_TRUE(fs::is_directory(perch / "inbox"));
    EXPECT_TRUE(entries_of(perch / "inbox").empty());
    EXPECT_TRUE(fs::is_regular_file(perch / "ready"));
    EXPECT_EQ(fs::file_size(perch / "ready"), 0u);
    const std::string info = read_file(perch / "info.json");
    EXPECT_EQ(info, info_record("inbox-preserve-test", platform::this_process_id()));
    // Parsing shows that the text is valid JSON and that pid is a number in it, not a string.
    const auto record = nlohmann::json::parse(info);
    EXPECT_EQ(record["pid"], platform::this_process_id());
    EXPECT_EQ(record["rook_id"], "inbox-preserve-test");
}

TEST(MakePerch, TwiceWithOneIdRewritesTheSameFiles) {
    const tempdir::TempDir home = make_home();
    const fs::path first = make_perch(home.path(), "dup-bypass-test");
    // Read before the second call, which writes to the same path.
    const std::string info = read_file(first / "info.json");
    const fs::path second = make_perch(home.path(), "dup-bypass-test");

    EXPECT_EQ(first, second);
    EXPECT_EQ(read_file(second / "info.json"), info);
    EXPECT_EQ(fs::file_size(second / "ready"), 0u);
}

TEST(MakePerch, TwoIdsGiveSiblingPerches) {
    const tempdir::TempDir home = make_home();
    make_perch(home.path(), "fix-d-defer-test");
    make_perch(home.path(), "dup-bypass-test");
    // The second call must leave the first perch in place.
    EXPECT_EQ(entries_of(home.path() / ".bix" / "rookery"),
              (std::set<std::string>{"fix-d-defer-test", "dup-bypass-test"}));
}

}  // namespace
}  // namespace handoff_integration
