#include "rook/inbox_watch.hpp"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "rook/invocation.hpp"
#include "rook/printable.hpp"

namespace rook {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds longest_sleep{200};
constexpr std::uint32_t watched_events =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, error)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

int sleep_milliseconds(std::optional<Clock::time_point> deadline) {
    if (!deadline) {
        return static_cast<int>(longest_sleep.count());
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
    return static_cast<int>(std::clamp(left, std::chrono::milliseconds{0}, longest_sleep).count());
}

}  // namespace

Result<InboxWatch> InboxWatch::open(const fs::path& inbox) {
    posix::UniqueFd fd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    if (!fd) {
        return Error{std::string("cannot watch inbox: ") + std::strerror(errno)};
    }
    if (::inotify_add_watch(fd.get(), inbox.c_str(), watched_events) < 0) {
        return Error{"cannot watch " + printable(inbox.string()) + ": " + std::strerror(errno)};
    }
    // Listed after the watch exists, so a file arriving in between is either listed
    // (and left alone) or reported, never missed.
    return InboxWatch(std::move(fd), inbox, names_in(inbox));
}

InboxEvent InboxWatch::next(std::optional<Clock::time_point> deadline) {
    while (true) {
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
        pollfd ready{fd_.get(), POLLIN, 0};
        if (::poll(&ready, 1, sleep_milliseconds(deadline)) > 0 && !drain_notifications()) {
            return InboxGone{};
        }
    }
}

bool InboxWatch::drain_notifications() {
    alignas(inotify_event) std::array<char, 16 * 1024> buffer{};
    bool inbox_present = true;
    ssize_t length = 0;
    while ((length = ::read(fd_.get(), buffer.data(), buffer.size())) > 0) {
        for (ssize_t at = 0; at < length;) {
            inotify_event event{};
            std::memcpy(&event, buffer.data() + at, sizeof event);
            const char* name = buffer.data() + at + sizeof event;
            if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0) {
                inbox_present = false;
            } else if ((event.mask & IN_Q_OVERFLOW) != 0) {
                rescan();
            } else if (event.len > 0) {
                consider(std::string(name, ::strnlen(name, event.len)));
            }
            at += static_cast<ssize_t>(sizeof event + event.len);
        }
    }
    return inbox_present;
}

void InboxWatch::consider(const std::string& name) {
    if (name.empty() || name.front() == '.' || !known_.insert(name).second) {
        return;
    }
    std::error_code error;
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
