#include "handoff_contract/sleep_watch.hpp"

#include <cstdint>
#include <optional>

#include "platform/process_facts.hpp"
#include "support/support.hpp"

namespace handoff_contract {

namespace {

// Less than a process that runs at all uses in the span, even on a loaded machine,
// and more than the one clock tick a sleeper may be charged.
constexpr std::chrono::milliseconds ran_at_all{20};

struct Reading {
    std::optional<std::chrono::milliseconds> time;
    std::optional<std::uint64_t> waits;
};

Reading read_now(platform::ProcessId pid) {
    return {platform::cpu_time(pid), platform::voluntary_waits(pid)};
}

std::string judged(const Watched& process, const Reading& before, const Reading& after,
                   std::chrono::milliseconds watched) {
    if (!before.time || !after.time) {
        return "the processor time of " + process.what + " cannot be read";
    }
    const std::chrono::milliseconds used = *after.time - *before.time;
    const std::string spent = " (it used " + std::to_string(used.count()) +
                              " ms of processor time in " + std::to_string(watched.count()) +
                              " ms)";
    if (before.waits && after.waits && *after.waits == *before.waits && used >= ran_at_all) {
        return process.what + " never gave up the processor while watched" + spent;
    }
    if (used * 4 >= watched) {
        return process.what + " kept the processor busy" + spent;
    }
    return {};
}

}  // namespace

std::string why_not_sleeping(const std::vector<Watched>& watched, std::chrono::milliseconds span,
                             const std::stop_token& stop) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    std::vector<Reading> before;
    for (const Watched& process : watched) {
        before.push_back(read_now(process.pid));
    }
    support::eventually([&] { return stop.stop_requested() || Clock::now() - start >= span; },
                        span + std::chrono::seconds(1));
    std::vector<Reading> after;
    for (const Watched& process : watched) {
        after.push_back(read_now(process.pid));
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    for (const Watched& process : watched) {
        if (!process.still_itself()) {
            return process.what + " ended by itself while watched";
        }
    }
    if (elapsed < span) {
        return "the watch was cut short after " + std::to_string(elapsed.count()) +
               " ms by a stop request, so nothing was judged";
    }
    for (std::size_t index = 0; index < watched.size(); ++index) {
        if (std::string problem = judged(watched[index], before[index], after[index], elapsed);
            !problem.empty()) {
            return problem;
        }
    }
    return {};
}

std::string why_not_sleeping(platform::ProcessId pid, const std::string& what,
                             std::chrono::milliseconds span, const std::stop_token& stop,
                             const std::function<bool()>& still_itself) {
    return why_not_sleeping({Watched{pid, what, still_itself}}, span, stop);
}

}  // namespace handoff_contract
