/*
 * Checks how harness::select_cases turns a table and a set of options into a list of planned
 * cases, and how harness::shuffle_cases reorders such a table. The selection tests share one
 * seven-entry table; each parameter gives options and the lines expected from describe(), which
 * flattens a selection into text so that order, run state and ignore reason are compared at once.
 * Nothing here runs a case, so the table needs no functions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "handoff_integration/case_registry.hpp"
#include "harness/selection.hpp"
#include "options_with.hpp"

using handoff_integration::compile_failing;
using handoff_integration::describe_case;
using handoff_integration::ignored;
using handoff_integration::not_run;

namespace {

using harness::IgnoredCases;
using harness::Options;
using harness::TestDescriptor;

// The names overlap on purpose: "alpha" and "beta" both occur in "alpha_beta", and "gamma" in
// "gamma_quiet", so substring and exact matching give different results. Expected lists below
// follow this order, and a new entry changes several of them.
constexpr TestDescriptor table[] = {
    describe_case("alpha"),
    describe_case("alpha_beta"),
    describe_case("beta"),
    describe_case("compile_checked", nullptr, compile_failing()),
    describe_case("gamma", nullptr, ignored("slow")),
    describe_case("gamma_quiet", nullptr, ignored()),
    describe_case("never_run", nullptr, not_run()),
};

// "name" for a case to run, "name (ignored: reason)" for one reported ignored.
std::vector<std::string> describe(const harness::Selection& selection) {
    std::vector<std::string> lines;
    for (const auto& planned : selection.cases) {
        std::string line(planned.test->name);
        // An ignored case without a reason shows "-", so a missing reason can be told from a given
        // one. A case that will run gets no suffix, which is how "gamma" differs from "gamma
        // (ignored: slow)".
        if (!planned.run) {
            line += " (ignored: " + std::string(planned.ignore_reason.value_or("-")) + ")";
        }
        lines.push_back(line);
    }
    return lines;
}

// The name becomes part of the googletest test name, so it may hold only letters, digits and
// underscores and must be unique in the list.
struct SelectionCase {
    const char* name;
    Options options;
    std::vector<std::string> selected;

    // googletest finds this overload by argument-dependent lookup and prints the name; otherwise
    // it would dump the bytes of the struct.
    friend void PrintTo(const SelectionCase& param, std::ostream* out) { *out << param.name; }
};

class Selecting : public testing::TestWithParam<SelectionCase> {};

TEST_P(Selecting, KeepsTableOrderAndCountsTheRest) {
    auto selection = harness::select_cases(table, GetParam().options);
    EXPECT_EQ(describe(selection), GetParam().selected);
    // Cases reported as ignored count as selected, not as filtered out. The filter "alpha" selects
    // two of the seven, so five must be counted here.
    EXPECT_EQ(selection.filtered_out, std::size(table) - GetParam().selected.size());
}

// The table gives these two entries no reason, so the wording comes from the code under test. Both
// lines stay the same under IgnoredCases::run_too, and both cases drop out under run_only.
const std::string compile_fail_line =
    "compile_checked (ignored: compile-fail case, not run by this harness)";
const std::string no_run_line = "never_run (ignored: no-run case, not run by this harness)";

INSTANTIATE_TEST_SUITE_P(
    Selection, Selecting,
    testing::Values(SelectionCase{"everything_by_default",
                                  Options{},
                                  {"alpha", "alpha_beta", "beta", compile_fail_line,
                                   "gamma (ignored: slow)", "gamma_quiet (ignored: -)",
                                   no_run_line}},
                    SelectionCase{"substring_filter",
                                  with([](Options& o) { o.filters = {"alpha"}; }),
                                  {"alpha", "alpha_beta"}},
                    SelectionCase{"exact_filter",
                                  with([](Options& o) {
                                      o.filters = {"alpha"};
                                      // Without this the same filter would also pick "alpha_beta",
                                      // as in the case before.
                                      o.exact = true;
                                  }),
                                  {"alpha"}},
                    SelectionCase{"exact_filter_needs_whole_name",
                                  with([](Options& o) {
                                      // A substring of two names but equal to none, so the
                                      // selection is empty and all seven count as filtered out.
                                      o.filters = {"alph"};
                                      o.exact = true;
                                  }),
                                  {}},
                    SelectionCase{"any_of_several_filters",
                                  with([](Options& o) {
                                      // One match is enough. The underscores keep "beta" and
                                      // "gamma" themselves out.
                                      o.filters = {"_beta", "gamma_"};
                                  }),
                                  {"alpha_beta", "gamma_quiet (ignored: -)"}},
                    SelectionCase{"skip_by_substring",
                                  with([](Options& o) {
                                      // The letter "a" alone occurs in five of the seven names;
                                      // only "compile_checked" and "never_run" are without it.
                                      o.skips = {"beta", "a"};
                                  }),
                                  {compile_fail_line, no_run_line}},
                    SelectionCase{"skip_exact",
                                  with([](Options& o) {
                                      o.skips = {"beta", "gamma", "compile_checked", "never_run"};
                                      // Exactness applies to skips as well: "beta" leaves
                                      // "alpha_beta" in place, and "gamma" leaves "gamma_quiet".
                                      o.exact = true;
                                  }),
                                  {"alpha", "alpha_beta", "gamma_quiet (ignored: -)"}},
                    SelectionCase{"skip_beats_filter",
                                  with([](Options& o) {
                                      // The filter lets "alpha" and "alpha_beta" through, then the
                                      // skip takes the second away.
                                      o.filters = {"alpha"};
                                      o.skips = {"beta"};
                                  }),
                                  {"alpha"}},
                    SelectionCase{"only_ignored_runs_them",
                                  with([](Options& o) { o.ignored = IgnoredCases::run_only; }),
                                  {"gamma", "gamma_quiet"}},
                    SelectionCase{"ignored_too_but_never_no_run",
                                  with([](Options& o) { o.ignored = IgnoredCases::run_too; }),
                                  {"alpha", "alpha_beta", "beta", compile_fail_line, "gamma",
                                   "gamma_quiet", no_run_line}}),
    [](const auto& info) { return info.param.name; });

TEST(Shuffling, IsAPermutationThatTheSeedFixes) {
    std::vector<const TestDescriptor*> in_order;
    // Taken by reference so that the pointers lead into the table and not to a loop copy.
    for (const TestDescriptor& test : table) {
        in_order.push_back(&test);
    }
    auto shuffled = [&](std::uint64_t seed) {
        // Each shuffle starts from a fresh copy in table order; shuffling the last result again
        // would make equal seeds give different orders.
        auto cases = in_order;
        harness::shuffle_cases(cases, seed);
        return cases;
    };
    EXPECT_EQ(shuffled(7), shuffled(7));
    auto sorted = shuffled(7);
    // Sorted by address, which has no meaning of its own but brings both lists into one order;
    // they are then equal only if no case was lost, added or doubled.
    std::sort(sorted.begin(), sorted.end());
    auto expected = in_order;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected);
    // Seven cases have 5040 orders; a few seeds cannot all give the table's own.
    bool some_order_differs = false;
    for (std::uint64_t seed = 0; seed < 4; ++seed) {
        some_order_differs = some_order_differs || shuffled(seed) != in_order;
    }
    EXPECT_TRUE(some_order_differs);
}

}  // namespace
