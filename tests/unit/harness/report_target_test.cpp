#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <variant>

#include "report_target_fixture.hpp"
#include "support/support.hpp"

namespace {

using namespace report_target_test;

TEST_F(ReportTargetTest, ReplacesARegularFileWholeLeavingNoTemporary) {
    write_file(dir() / "report.xml", "old and longer than the new text");
    auto target = open(dir() / "report.xml");
    ASSERT_TRUE(target.replaced_whole());
    EXPECT_EQ(target.publish("new"), std::nullopt);
    EXPECT_EQ(support::read_file(dir() / "report.xml"), "new");
    EXPECT_EQ(entries(), std::vector<std::string>{"report.xml"});
}

TEST_F(ReportTargetTest, RunsSharingAFileNeverDisturbEachOther) {
    const fs::path shared = dir() / "shared.json";
    // Each thread opens its own target for the same name, as two separate runs would.
    auto publish_many = [&](char mark) {
        auto target = open(shared);
        for (int i = 0; i < 200; ++i) {
            // A text made of one repeated character shows any mixture: a reader that finds both
            // marks, or a length other than 4096, has seen a broken file.
            EXPECT_EQ(target.publish(std::string(4096, mark)), std::nullopt);
        }
    };
    // A jthread joins in its destructor, so an ASSERT that leaves the test early does not destroy
    // a running thread.
    std::jthread first(publish_many, 'a');
    std::jthread second(publish_many, 'b');
    for (int i = 0; i < 200; ++i) {
        const std::string seen = support::read_file(shared);
        // Nothing may have been published yet when the first reads happen, so an empty result is
        // passed over.
        if (!seen.empty()) {
            ASSERT_EQ(seen.size(), 4096u);
            EXPECT_EQ(seen.find_first_not_of(seen[0]), std::string::npos);
        }
    }
    // Both writers must be done before the directory is listed, or a temporary file still in use
    // could appear in it.
    first.join();
    second.join();
    EXPECT_EQ(entries(), std::vector<std::string>{"shared.json"});
}

TEST_F(ReportTargetTest, SaysWhyWhenItCannotWrite) {
    EXPECT_EQ(std::get<harness::HarnessError>(harness::ReportTarget::open(dir())),
              harness::run_broken("Is a directory", std::make_error_code(std::errc::is_a_directory)));
    auto target = open(dir() / "missing" / "report.xml");
    // The system's own error, whichever of its codes for a missing path it gives.
    const auto failed = target.publish("text");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->cause, std::errc::no_such_file_or_directory) << failed->cause.message();
    EXPECT_EQ(*failed,
              harness::run_broken("cannot create a temporary file in " +
                                      (dir() / "missing").string() + ": " + failed->cause.message(),
                                  failed->cause));
}

}  // namespace
