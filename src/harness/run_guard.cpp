#include "harness/run_guard.hpp"

#include <string>
#include <utility>

#include "platform/console.hpp"
#include "tempdir/remove_tree.hpp"

namespace harness {
namespace {

// The watcher's last step, in its own process: the run's directory goes, and a
// failure to remove it is told on standard error, the one stream the watcher keeps.
bool remove_run_directory(const std::filesystem::path& root) {
    const platform::SystemResult<void> removed = tempdir::remove_tree(root);
    if (!removed) {
        platform::write_standard_error("error: could not remove " + root.string() + ": " +
                                       removed.error().code.message() + "\n");
    }
    return removed.has_value();
}

}  // namespace

platform::SystemResult<std::unique_ptr<RunGuard>> RunGuard::start(
    const std::filesystem::path& root) {
    platform::SystemResult<platform::RunWatcher> watcher =
        platform::RunWatcher::start([root] { return remove_run_directory(root); });
    if (!watcher) {
        return watcher.error();
    }
    return std::make_unique<RunGuard>(Key{}, std::move(watcher).value());
}

void RunGuard::group_started(platform::ProcessId group) {
    watcher_.group_started(group);
}

void RunGuard::group_ended(platform::ProcessId group) {
    watcher_.group_ended(group);
}

}  // namespace harness
