// Every directory on the way down is opened as itself (FILE_FLAG_OPEN_REPARSE_POINT),
// checked to be the directory its parent listed and no reparse point, and held open
// without sharing deletion until it is removed through that same handle: while the
// walk runs nobody can rename it, or anything above it, so the names built below it
// lead where the listing said. What the listing reports as a reparse point (a
// symbolic link, a junction, a mount point) is removed by its name as an entry of
// its own, never opened as a directory; Wine, which follows a link even when asked to
// open it as itself, still lists it as one. Files go by name too; a read-only one has
// its attribute lifted through a handle that is checked to be that file first.
// Paths are given the \\?\ form, so that depth is bounded by the file system rather
// than by MAX_PATH.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/directory_listing_windows.hpp"
#include "platform/handle_windows.hpp"
#include "platform/last_error_windows.hpp"
#include "platform/tree_removal.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;
using windows::last_error_code;
using windows::UniqueHandle;

using TreeEntry = windows::ListedEntry;

// FileDispositionInfoEx and its flags, which the headers give only to a build for
// Windows 10 and later; older systems refuse the class, and the walk falls back.
constexpr auto disposition_ex_class = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
constexpr DWORD disposition_delete = 0x1;
constexpr DWORD disposition_posix_semantics = 0x2;
struct DispositionEx {
    DWORD flags;
};

bool is_reparse_point(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool is_plain_directory(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !is_reparse_point(attributes);
}

fs::path long_form(const fs::path& path) {
    const std::wstring& text = path.native();
    if (text.starts_with(LR"(\\?\)")) {
        return path;
    }
    if (text.starts_with(LR"(\\)")) {
        return fs::path(LR"(\\?\UNC\)" + text.substr(2));
    }
    return fs::path(LR"(\\?\)" + text);
}

LONGLONG id_of(const BY_HANDLE_FILE_INFORMATION& info) {
    return static_cast<LONGLONG>((static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) |
                                 info.nFileIndexLow);
}

// The directory `path` opened as itself for listing and removal; not when it is
// not (or no longer) the plain directory `expected` names.
SystemResult<UniqueHandle> open_held_directory(const fs::path& path,
                                               std::optional<LONGLONG> expected) {
    UniqueHandle dir(CreateFileW(path.c_str(),
                                 DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES |
                                     FILE_WRITE_ATTRIBUTES | SYNCHRONIZE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                 nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!dir || !GetFileInformationByHandle(dir.get(), &info)) {
        return windows::failed_with_last_error("remove", path);
    }
    if (!is_plain_directory(info.dwFileAttributes) || (expected && *expected != id_of(info))) {
        return SystemError{std::make_error_code(std::errc::device_or_resource_busy), "remove", path};
    }
    return dir;
}

std::error_code lift_read_only(HANDLE file) {
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof(basic))) {
        return last_error_code();
    }
    if ((basic.FileAttributes & FILE_ATTRIBUTE_READONLY) == 0) {
        return {};
    }
    basic.FileAttributes &= ~FILE_ATTRIBUTE_READONLY;
    if (basic.FileAttributes == 0) {
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    }
    return SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof(basic))
               ? std::error_code{}
               : last_error_code();
}

// Marks the held directory for removal when its handle closes; the POSIX semantics,
// where the system has them, take its name away at once.
std::error_code dispose_held(HANDLE dir) {
    if (std::error_code error = lift_read_only(dir)) {
        return error;
    }
    DispositionEx at_once{disposition_delete | disposition_posix_semantics};
    if (SetFileInformationByHandle(dir, disposition_ex_class, &at_once, sizeof(at_once))) {
        return {};
    }
    const DWORD refused = GetLastError();
    if (refused != ERROR_INVALID_PARAMETER && refused != ERROR_NOT_SUPPORTED &&
        refused != ERROR_INVALID_FUNCTION) {
        return windows::error_of(refused);
    }
    FILE_DISPOSITION_INFO on_close{TRUE};
    return SetFileInformationByHandle(dir, FileDispositionInfo, &on_close, sizeof(on_close))
               ? std::error_code{}
               : last_error_code();
}

// A read-only file that is still the one listed loses its attribute; anything else
// in its place keeps the refusal.
bool lifted_for(const fs::path& path, std::optional<LONGLONG> listed) {
    const UniqueHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                        nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || !GetFileInformationByHandle(file.get(), &info)) {
        return false;
    }
    const DWORD kind = info.dwFileAttributes;
    if ((kind & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
        (kind & FILE_ATTRIBUTE_READONLY) == 0 || (listed && *listed != id_of(info))) {
        return false;
    }
    return !lift_read_only(file.get());
}

// Removes what is no plain directory as the entry itself.
std::error_code remove_entry(const fs::path& path, DWORD attributes, std::optional<LONGLONG> id) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        // A link to a directory: RemoveDirectoryW removes a junction or a directory
        // link; Wine's links to directories are symbolic links of the host, unlinked
        // as files.
        if (RemoveDirectoryW(path.c_str()) || DeleteFileW(path.c_str())) {
            return {};
        }
    } else if (DeleteFileW(path.c_str()) ||
               (GetLastError() == ERROR_ACCESS_DENIED && lifted_for(path, id) &&
                DeleteFileW(path.c_str()))) {
        return {};
    }
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
               ? std::error_code{}
               : windows::error_of(error);
}

struct HeldLevel {
    UniqueHandle dir;
    fs::path path;
    std::vector<TreeEntry> pending;
};

class HeldTreeRemoval {
public:
    std::error_code remove(const fs::path& root, UniqueHandle dir) {
        enter(root, std::move(dir));
        while (!levels_.empty()) {
            step();
        }
        return first_error_;
    }

private:
    void note(std::error_code error) {
        if (error && !first_error_) {
            first_error_ = error;
        }
    }

    void enter(const fs::path& path, UniqueHandle dir) {
        HeldLevel level{std::move(dir), path, {}};
        note(windows::list_directory(level.dir.get(), level.pending));
        levels_.push_back(std::move(level));
    }

    void step() {
        HeldLevel& level = levels_.back();
        if (level.pending.empty()) {
            note(dispose_held(level.dir.get()));
            levels_.pop_back();
            return;
        }
        const TreeEntry entry = std::move(level.pending.back());
        level.pending.pop_back();
        const fs::path path = level.path / entry.name;
        if (!is_plain_directory(entry.attributes)) {
            note(remove_entry(path, entry.attributes, entry.id));
            return;
        }
        SystemResult<UniqueHandle> child = open_held_directory(path, entry.id);
        if (!child) {
            const std::error_code error = child.error().code;
            note(error == std::errc::no_such_file_or_directory ? std::error_code{} : error);
            return;
        }
        enter(path, std::move(child).value());
    }

    std::vector<HeldLevel> levels_;
    std::error_code first_error_;
};

std::error_code remove_tree_code(const fs::path& root) {
    fs::path target = root;
    if (!target.has_filename()) {
        target = target.parent_path();
    }
    const fs::path name = target.filename();
    if (name.empty() || name == "." || name == ".." || target == target.root_path()) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    std::error_code error;
    const fs::path absolute = fs::absolute(target, error).lexically_normal();
    if (error) {
        return error;
    }
    const fs::path path = long_form(absolute);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD missing = GetLastError();
        return missing == ERROR_FILE_NOT_FOUND || missing == ERROR_PATH_NOT_FOUND
                   ? std::error_code{}
                   : windows::error_of(missing);
    }
    if (!is_plain_directory(attributes)) {
        return remove_entry(path, attributes, std::nullopt);
    }
    SystemResult<UniqueHandle> dir = open_held_directory(path, std::nullopt);
    if (!dir) {
        return dir.error().code;
    }
    return HeldTreeRemoval().remove(path, std::move(dir).value());
}

}  // namespace

SystemResult<void> remove_tree(const fs::path& root) {
    if (std::error_code error = remove_tree_code(root)) {
        return SystemError{error, "remove", root};
    }
    return {};
}

}  // namespace platform
