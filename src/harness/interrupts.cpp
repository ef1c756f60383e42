/*
 * A dedicated thread polls for interrupt requests in short ticks, so that it also notices a stop;
 * the first one is recorded and passed on as a stop request, the second ends the process.
 */
#include "harness/interrupts.hpp"

#include <chrono>
#include <cstdlib>
#include <string>

#include "harness/wording.hpp"
#include "platform/console.hpp"

namespace harness {
namespace {

// How often the watcher looks up from waiting to see whether the run has ended.
constexpr std::chrono::milliseconds watch_tick{20};

[[noreturn]] void end_process_now(platform::InterruptRequest request) {
    std::string note = "\nsecond " + signal_name(request.signal_number) +
                       ": ending at once without waiting for running tests\n";
    platform::write_standard_error(note);
    // Runs no destructors or exit handlers, so nothing here waits for threads still running cases.
    std::_Exit(platform::exit_status_on(request));
}

}  // namespace

// The thread uses received_ at once, so received_ must stay declared before thread_.
InterruptWatcher::InterruptWatcher(std::stop_source on_interrupt)
    : thread_([this, on_interrupt](std::stop_token stop) { watch(stop, on_interrupt); }) {}

std::optional<int> InterruptWatcher::received() const {
    int signal_number = received_.load();
    if (signal_number == 0) {
        return std::nullopt;
    }
    return signal_number;
}

void InterruptWatcher::stop() {
    thread_.request_stop();
    // A second call finds the thread already joined, and joining again would throw.
    if (thread_.joinable()) {
        thread_.join();
    }
}

void InterruptWatcher::watch(std::stop_token stop, std::stop_source on_interrupt) {
    while (!stop.stop_requested()) {
        const auto taken = platform::take_interrupt(watch_tick);
        if (!taken || !taken->has_value()) {
            continue;
        }
        const platform::InterruptRequest request = **taken;
        int earlier = 0;
        // Succeeds only while received_ is 0: after 2 then 15, received_ stays 2 and the process
        // ends on 15.
        if (!received_.compare_exchange_strong(earlier, request.signal_number)) {
            end_process_now(request);
        }
        on_interrupt.request_stop();
    }
}

}  // namespace harness
