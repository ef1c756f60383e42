/*
 * Builds the plan of a run in one pass over the table: a case must pass both the name test and the
 * ignore-mode test, or it is merely counted as filtered out. A planned case is then marked to run
 * or given a reason why not. Shuffling is a separate step on plain descriptor pointers.
 */
#include "harness/selection.hpp"

#include <algorithm>
#include <random>
#include <utility>

namespace harness {
namespace {

// An empty pattern is found in every name, but with exact it equals only an empty name.
bool matches(std::string_view name, std::string_view pattern, bool exact) {
    return exact ? name == pattern : name.find(pattern) != std::string_view::npos;
}

bool matches_any(std::string_view name, const std::vector<std::string>& patterns, bool exact) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const std::string& pattern) { return matches(name, pattern, exact); });
}

// A skip beats a filter: with filter "io" and skip "slow", "io_read" stays and "io_slow" goes.
bool chosen_by_name(const TestDescriptor& test, const Options& options) {
    bool wanted = options.filters.empty() || matches_any(test.name, options.filters, options.exact);
    return wanted && !matches_any(test.name, options.skips, options.exact);
}

bool chosen_by_ignore_mode(const TestDescriptor& test, IgnoredCases mode) {
    return mode != IgnoredCases::run_only || test.ignore;
}

// The two flags come before ignore, so an ignored no-run case carries the no-run reason. The plan
// points into the table, which must outlive it.
PlannedCase plan(const TestDescriptor& test, IgnoredCases mode) {
    if (test.compile_fail) {
        return {&test, false, "compile-fail case, not run by this harness"};
    }
    if (test.no_run) {
        return {&test, false, "no-run case, not run by this harness"};
    }
    if (test.ignore && mode == IgnoredCases::report) {
        return {&test, false, test.ignore_reason};
    }
    return {&test, true, std::nullopt};
}

}  // namespace

Selection select_cases(std::span<const TestDescriptor> table, const Options& options) {
    Selection selection;
    for (const TestDescriptor& test : table) {
        if (chosen_by_name(test, options) && chosen_by_ignore_mode(test, options.ignored)) {
            selection.cases.push_back(plan(test, options.ignored));
        } else {
            ++selection.filtered_out;
        }
    }
    return selection;
}

void shuffle_cases(std::vector<const TestDescriptor*>& cases, std::uint64_t seed) {
    // mt19937_64 is specified exactly, std::shuffle's use of it is not: the swaps are
    // drawn here so that a printed seed replays the same order everywhere.
    std::mt19937_64 random(seed);
    // For three cases this draws an index from 0 to 2 for the last slot, then 0 or 1 for the
    // middle one.
    for (std::size_t i = cases.size(); i > 1; --i) {
        std::swap(cases[i - 1], cases[random() % i]);
    }
}

}  // namespace harness
