/*
 * Finds arrivals by polling: each wait sleeps, checks that the path still leads to the directory
 * opened, then takes a snapshot of its entries. SettledArrivals holds what earlier snapshots
 * showed and turns each new one into the names to report. The first snapshot is taken in open.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "platform/directory_watch.hpp"
#include "platform/settled_arrivals.hpp"
#include "posix/posix.hpp"

namespace platform {
// Named rather than anonymous: the watch's state holds these.
namespace polling {

namespace fs = std::filesystem;

// What changes when a file is replaced, written or moved in.
struct Look {
    ino_t inode = 0;
    off_t size = 0;
    time_t modified = 0;
    time_t changed = 0;
    bool operator==(const Look&) const = default;
};

Look look_of(const struct stat& status) {
    return {status.st_ino, status.st_size, status.st_mtime, status.st_ctime};
}

// A directory that cannot be opened gives an empty map, the same as an empty one.
std::map<std::string, Look> looks_in(const fs::path& dir) {
    std::map<std::string, Look> looks;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, error)) {
        struct stat status {};
        // lstat looks at a link itself, not its target. An entry that vanished since it was listed
        // is left out.
        if (::lstat(entry.path().c_str(), &status) == 0) {
            looks.emplace(entry.path().filename().string(), look_of(status));
        }
    }
    return looks;
}

// Inode numbers are unique only within one device, so both must match.
bool same_directory(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace polling

namespace fs = std::filesystem;
using polling::Look;

struct DirectoryWatch::State {
    fs::path dir;
    // While it is open the inode cannot be reused, so a new directory under the same name never
    // compares equal.
    posix::UniqueFd handle;  // keeps the directory itself, to tell it from a successor
    SettledArrivals<Look> arrivals;

    // Removed, or its name now leads elsewhere (moved away, replaced).
    bool gone() const {
        struct stat held {};
        struct stat named {};
        // A removed directory can still be queried through the open handle, but its link count may
        // have dropped to zero. Otherwise the name is looked up afresh and compared with the
        // handle.
        return ::fstat(handle.get(), &held) != 0 || held.st_nlink == 0 ||
               ::stat(dir.c_str(), &named) != 0 || !polling::same_directory(held, named);
    }
};

SystemResult<DirectoryWatch> DirectoryWatch::open(const fs::path& dir) {
    posix::UniqueFd handle(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!handle) {
        return failed("watch", dir);
    }
    auto state = std::make_unique<State>(
        State{dir, std::move(handle), SettledArrivals<Look>(polling::looks_in(dir))});
    return DirectoryWatch(std::move(state));
}

// Sleeps no longer than settled_look_interval whatever the limit, and looks once per call, so a
// file needs several calls before it is reported.
DirectoryActivity DirectoryWatch::wait(std::chrono::milliseconds limit) {
    // Returns early when a signal arrives.
    ::poll(nullptr, 0, static_cast<int>(std::min(limit, settled_look_interval).count()));
    DirectoryActivity activity;
    // Checked before listing, so that a replacement directory's files are not reported as
    // arrivals.
    if (state_->gone()) {
        activity.gone = true;
    } else {
        activity.arrived = state_->arrivals.look_again(polling::looks_in(state_->dir));
    }
    return activity;
}

DirectoryWatch::DirectoryWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}
DirectoryWatch::DirectoryWatch(DirectoryWatch&& other) noexcept = default;
DirectoryWatch& DirectoryWatch::operator=(DirectoryWatch&& other) noexcept = default;
DirectoryWatch::~DirectoryWatch() = default;

}  // namespace platform
