#include "rook/inbox_watch.hpp"

#include <algorithm>
#include <system_error>

#include "rook/invocation.hpp"
#include "rook/printable.hpp"

namespace rook {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Bounds how late a termination request can be noticed if it does not interrupt the wait.
constexpr std::chrono::milliseconds longest_sleep{200};

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, error)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

std::chrono::milliseconds sleep_limit(std::optional<Clock::time_point> deadline) {
    if (!deadline) {
        return longest_sleep;
    }
    // Rounded up: with 0.4 ms left the wait is 1 ms, whereas rounding down would give 0 and make
    // next spin until the deadline. A deadline already past is clamped to 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
    return std::clamp(left, std::chrono::milliseconds{0}, longest_sleep);
}

}  // namespace

Result<InboxWatch> InboxWatch::open(const fs::path& inbox) {
    auto watch = platform::DirectoryWatch::open(inbox);
    if (!watch) {
        return Error{"cannot watch " + printable(inbox.string()) + ": " +
                     watch.error().code.message(),
                     watch.error().code};
    }
    // Listed after the watch exists, so a file arriving in between is either listed
    // (and left alone) or reported, never missed.
    return InboxWatch(std::move(watch).value(), inbox, names_in(inbox));
}

InboxEvent InboxWatch::next(std::optional<Clock::time_point> deadline) {
    while (true) {
        // Queued messages go out before termination or the deadline is looked at.
        if (!pending_.empty()) {
            const std::string name = pending_.front();
            pending_.pop_front();
            // Delivered files leave the inbox; a later file of that name is new again.
            known_.erase(name);
            return NewMessage{inbox_ / name};
        }
        if (termination::requested()) {
            return Terminated{};
        }
        if (deadline && Clock::now() >= *deadline) {
            return TimedOut{};
        }
        if (!take_in(watch_.wait(sleep_limit(deadline)))) {
            return InboxGone{};
        }
    }
}

bool InboxWatch::take_in(const platform::DirectoryActivity& activity) {
    // After a loss the whole directory is listed again. A name found both there and among the
    // arrivals is queued once, because consider remembers it.
    if (activity.lost_track) {
        rescan();
    }
    for (const std::string& name : activity.arrived) {
        consider(name);
    }
    return !activity.gone;
}

void InboxWatch::consider(const std::string& name) {
    if (name.empty() || name.front() == '.' || !known_.insert(name).second) {
        return;
    }
    std::error_code error;
    // The status of the name itself is taken, so a link is not reported even when it points to a
    // regular file.
    if (fs::is_regular_file(fs::symlink_status(inbox_ / name, error))) {
        pending_.push_back(name);
    }
}

void InboxWatch::rescan() {
    for (const std::string& name : names_in(inbox_)) {
        consider(name);
    }
}

}  // namespace rook
