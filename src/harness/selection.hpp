// Which cases of the table a run takes part in, and how: filters and --skip
// patterns choose by name (substring, or whole name with --exact), the ignore mode
// decides about cases flagged ignore. Selected cases keep the table's order.
//
// Cases flagged compile_fail or no_run are never called: they are reported ignored
// with a reason of their own, whatever the ignore mode, since this harness has no
// compile step to check them with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "harness/descriptor.hpp"
#include "harness/options.hpp"

namespace harness {

struct PlannedCase {
    const TestDescriptor* test = nullptr;
    bool run = false;
    std::optional<std::string_view> ignore_reason;  // only when !run
};

struct Selection {
    std::vector<PlannedCase> cases;
    std::size_t filtered_out = 0;
};

Selection select_cases(std::span<const TestDescriptor> table, const Options& options);

// Puts `cases` in the random order that `seed` gives; the same seed and cases give
// the same order on every run and platform.
void shuffle_cases(std::vector<const TestDescriptor*>& cases, std::uint64_t seed);

}  // namespace harness
