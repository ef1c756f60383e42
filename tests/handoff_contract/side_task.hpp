// Work a case does on a thread of its own while it waits for a run of the program
// under test (putting messages into an inbox, signalling the run's process), and what
// came of it. Released, it asks the work to stop and joins.
#pragma once

#include <functional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>

namespace handoff_contract {

class SideTask {
public:
    // `work` returns why it could not do its part; empty when it did.
    explicit SideTask(std::function<std::string(const std::stop_token&)> work)
        : thread_([this, work = std::move(work)](const std::stop_token& stop) {
              problem_ = work(stop);
          }) {}

    // Stops the work, waits for it and gives what it returned.
    std::string finish() {
        thread_.request_stop();
        thread_.join();
        return problem_;
    }

private:
    std::string problem_;
    std::jthread thread_;
};

}  // namespace handoff_contract
