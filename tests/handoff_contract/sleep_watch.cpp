#include "handoff_contract/sleep_watch.hpp"

#include <cstdint>
#include <optional>

#include "platform/process_facts.hpp"
#include "support/support.hpp"

namespace handoff_contract {

std::string why_not_sleeping(pid_t pid, const std::string& what, std::chrono::milliseconds span,
                             const std::stop_token& stop,
                             const std::function<bool()>& still_itself) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const std::optional<std::chrono::milliseconds> time_before = platform::cpu_time(pid);
    const std::optional<std::uint64_t> waits_before = platform::voluntary_waits(pid);
    support::eventually([&] { return stop.stop_requested() || Clock::now() - start >= span; },
                        span + std::chrono::seconds(1));
    const std::optional<std::uint64_t> waits_after = platform::voluntary_waits(pid);
    const std::optional<std::chrono::milliseconds> time_after = platform::cpu_time(pid);
    const auto watched =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    if (!still_itself()) {
        return what + " ended by itself while watched";
    }
    if (!time_before || !time_after) {
        return "the processor time of " + what + " cannot be read";
    }
    const std::chrono::milliseconds used = *time_after - *time_before;
    const std::string spent = " (it used " + std::to_string(used.count()) +
                              " ms of processor time in " + std::to_string(watched.count()) +
                              " ms)";
    if (waits_before && waits_after && *waits_after == *waits_before) {
        return what + " never gave up the processor while watched" + spent;
    }
    if (used * 4 >= watched) {
        return what + " kept the processor busy" + spent;
    }
    return {};
}

}  // namespace handoff_contract
