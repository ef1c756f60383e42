// The polling watch: Windows reports no close of a file, so a file has arrived once it
// looked the same on two successive looks. Each look opens the directory by its name
// and lists it through that handle, once it is known to be the directory the watch
// opened (same volume, same file id); when the name leads nowhere or elsewhere, the
// directory is gone. No handle is kept between looks: a removal waits for the last
// handle to close (under Wine the name stays until then), and a held handle would
// keep the directory visible and its parent from being removed.
#include <windows.h>

#include <algorithm>
#include <map>
#include <optional>

#include "platform/directory_listing_windows.hpp"
#include "platform/directory_watch.hpp"
#include "platform/handle_windows.hpp"
#include "platform/last_error_windows.hpp"
#include "platform/settled_arrivals.hpp"
#include "platform/utf16_windows.hpp"

namespace platform {
// Named rather than anonymous: the watch's state holds these.
namespace watch_polling {

namespace fs = std::filesystem;

// What changes when a file is replaced, written or moved in.
struct Look {
    LONGLONG id = 0;
    LONGLONG size = 0;
    LONGLONG last_write = 0;
    LONGLONG change = 0;
    bool operator==(const Look&) const = default;
};

struct Identity {
    DWORD volume = 0;
    DWORD high = 0;
    DWORD low = 0;
    bool operator==(const Identity&) const = default;
};

std::optional<Identity> identity_of(HANDLE dir) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(dir, &info)) {
        return std::nullopt;
    }
    return Identity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

windows::UniqueHandle open_watched(const fs::path& dir, DWORD access) {
    return windows::UniqueHandle(
        CreateFileW(dir.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// Names that cannot be given as UTF-8 are left out: no caller could name them.
std::map<std::string, Look> looks_in(HANDLE dir) {
    std::vector<windows::ListedEntry> entries;
    (void)windows::list_directory(dir, entries);
    std::map<std::string, Look> looks;
    for (const windows::ListedEntry& entry : entries) {
        if (std::optional<std::string> name = windows::to_utf8(entry.name)) {
            looks.emplace(std::move(*name),
                          Look{entry.id, entry.size, entry.last_write, entry.change});
        }
    }
    return looks;
}

}  // namespace watch_polling

namespace fs = std::filesystem;
using watch_polling::Look;

struct DirectoryWatch::State {
    fs::path dir;
    watch_polling::Identity identity;
    SettledArrivals<Look> arrivals;
};

SystemResult<DirectoryWatch> DirectoryWatch::open(const fs::path& dir) {
    const windows::UniqueHandle handle =
        watch_polling::open_watched(dir, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES);
    const std::optional<watch_polling::Identity> identity =
        handle ? watch_polling::identity_of(handle.get()) : std::nullopt;
    if (!identity) {
        return windows::failed_with_last_error("watch", dir);
    }
    auto state = std::make_unique<State>(
        State{dir, *identity, SettledArrivals<Look>(watch_polling::looks_in(handle.get()))});
    return DirectoryWatch(std::move(state));
}

DirectoryActivity DirectoryWatch::wait(std::chrono::milliseconds limit) {
    // Windows delivers no signal that could cut the wait short; it is short anyway.
    Sleep(static_cast<DWORD>(std::clamp(limit, std::chrono::milliseconds(0),
                                        settled_look_interval)
                                 .count()));
    DirectoryActivity activity;
    const windows::UniqueHandle opened =
        watch_polling::open_watched(state_->dir, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES);
    const std::optional<watch_polling::Identity> now =
        opened ? watch_polling::identity_of(opened.get()) : std::nullopt;
    if (!now || *now != state_->identity) {
        activity.gone = true;
    } else {
        activity.arrived = state_->arrivals.look_again(watch_polling::looks_in(opened.get()));
    }
    return activity;
}

DirectoryWatch::DirectoryWatch(std::unique_ptr<State> state) : state_(std::move(state)) {}
DirectoryWatch::DirectoryWatch(DirectoryWatch&& other) noexcept = default;
DirectoryWatch& DirectoryWatch::operator=(DirectoryWatch&& other) noexcept = default;
DirectoryWatch::~DirectoryWatch() = default;

}  // namespace platform
