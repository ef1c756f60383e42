// The rows of a case judged at once, each on a thread of its own that carries the
// case's context (its program under test, limits and run log), so that the case lasts
// as long as its slowest row rather than all of them. A failing row fails the case
// once every row has ended, the first in row order.
#pragma once

#include <future>
#include <vector>

#include "harness/case_context.hpp"

namespace handoff_contract {

template <typename Rows, typename Judge>
void judge_side_by_side(const Rows& rows, Judge judge) {
    const harness::CaseContext& context = harness::current_case();
    std::vector<std::future<void>> judged;
    for (const auto& row : rows) {
        judged.push_back(std::async(std::launch::async, [&context, &row, &judge] {
            const harness::ScopedCaseContext same_case(context);
            judge(row);
        }));
    }
    for (std::future<void>& row : judged) {
        row.get();
    }
}

}  // namespace handoff_contract
