#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "demo_table.hpp"
#include "harness/reporter.hpp"

namespace {

using harness::CaseResult;
using harness::CaseStatus;

constexpr harness::TestDescriptor slow = demo::test("slow_case");

CaseResult passed(const harness::TestDescriptor& test) {
    return CaseResult{&test, CaseStatus::passed, std::nullopt, std::nullopt, {}};
}

TEST(LongRunNotice, NamesTheCaseOnALineOfItsOwn) {
    std::ostringstream pretty;
    auto reporter = harness::make_human_reporter(pretty, false, false);
    reporter->case_running_long(slow);
    EXPECT_EQ(pretty.str(), "test slow_case has been running for over 30 seconds\n");

    std::ostringstream terse;
    reporter = harness::make_human_reporter(terse, true, false);
    reporter->suite_started(2);
    reporter->case_finished(passed(slow));
    reporter->case_running_long(slow);
    EXPECT_EQ(terse.str(),
              "running 2 tests\n.\ntest slow_case has been running for over 30 seconds\n");
}

TEST(LongRunNotice, IsATimeoutEventInJson) {
    std::ostringstream out;
    harness::make_json_reporter(out)->case_running_long(slow);
    EXPECT_EQ(out.str(), "{\"type\":\"test\",\"event\":\"timeout\",\"name\":\"slow_case\"}\n");
}

TEST(TerseReport, WrapsLongRunsOfMarksWithACount) {
    std::ostringstream out;
    auto reporter = harness::make_human_reporter(out, true, false);
    reporter->suite_started(90);
    for (int i = 0; i < 90; ++i) {
        reporter->case_finished(passed(slow));
    }
    EXPECT_EQ(out.str(), "running 90 tests\n" + std::string(88, '.') + " 88/90\n..");
}

}  // namespace
