/*
 * Passes process group starts and ends on to the watcher that start() creates; if that fails, no
 * guard exists and the error is returned.
 */
#include "harness/run_guard.hpp"

#include <utility>

namespace harness {

platform::SystemResult<std::unique_ptr<RunGuard>> RunGuard::start(
    const std::filesystem::path& root) {
    platform::SystemResult<platform::RunWatcher> watcher = platform::RunWatcher::start(root);
    if (!watcher) {
        return watcher.error();
    }
    // make_unique needs a public constructor; the private Key keeps others from using it.
    return std::make_unique<RunGuard>(Key{}, std::move(watcher).value());
}

void RunGuard::group_started(platform::ProcessId group) {
    watcher_.group_started(group);
}

void RunGuard::group_ended(platform::ProcessId group) {
    watcher_.group_ended(group);
}

}  // namespace harness
