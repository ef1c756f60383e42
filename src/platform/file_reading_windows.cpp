// Windows has no FIFO that an open could stall on. A refused last link is a reparse
// point (a symbolic link or a junction) at the name: the file is opened as itself,
// with FILE_FLAG_OPEN_REPARSE_POINT, and refused when it is one, with
// ERROR_STOPPED_ON_SYMLINK. Directories are opened too, to be refused as no regular
// file rather than with the access error an open of one gives otherwise.
#include <windows.h>

#include <algorithm>
#include <array>
#include <limits>

#include "platform/file_reading.hpp"
#include "platform/handle_windows.hpp"
#include "platform/last_error_windows.hpp"

namespace platform {
namespace {

using windows::UniqueHandle;

SystemResult<UniqueHandle> open_to_read(const std::filesystem::path& path, LastLink last_link) {
    const DWORD no_follow = last_link == LastLink::refuse ? FILE_FLAG_OPEN_REPARSE_POINT : 0;
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | no_follow, nullptr));
    if (!file) {
        return windows::failed_with_last_error("read", path);
    }
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (!GetFileInformationByHandleEx(file.get(), FileAttributeTagInfo, &info, sizeof(info))) {
        return windows::failed_with_last_error("read", path);
    }
    if (last_link == LastLink::refuse && (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return SystemError{windows::error_of(windows::error_stopped_on_link), "read", path};
    }
    return file;
}

bool is_regular(HANDLE file) {
    FILE_ATTRIBUTE_TAG_INFO info{};
    return GetFileType(file) == FILE_TYPE_DISK &&
           GetFileInformationByHandleEx(file, FileAttributeTagInfo, &info, sizeof(info)) &&
           (info.FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

// Reads until the end or `count` bytes, a chunk at a time, so that a generous limit
// costs nothing until the file fills it; the error of a failed read.
SystemResult<std::string> read_up_to(HANDLE file, std::size_t count) {
    std::string bytes;
    std::array<char, 64 * 1024> chunk{};
    while (bytes.size() < count) {
        const DWORD part =
            static_cast<DWORD>(std::min<std::size_t>(count - bytes.size(), chunk.size()));
        DWORD got = 0;
        if (!ReadFile(file, chunk.data(), part, &got, nullptr)) {
            return SystemError{windows::last_error_code(), "read", {}};
        }
        if (got == 0) {
            break;
        }
        bytes.append(chunk.data(), got);
    }
    return bytes;
}

}  // namespace

SystemResult<std::string> read_regular_file(const std::filesystem::path& path, std::size_t limit,
                                            LastLink last_link) {
    const SystemResult<UniqueHandle> file = open_to_read(path, last_link);
    if (!file) {
        return file.error();
    }
    if (!is_regular(file->get())) {
        return SystemError{std::make_error_code(std::errc::invalid_argument), "read", path};
    }
    // One byte past the limit tells a file that holds too much.
    const std::size_t wanted = limit == std::numeric_limits<std::size_t>::max() ? limit : limit + 1;
    SystemResult<std::string> content = read_up_to(file->get(), wanted);
    if (!content) {
        return SystemError{content.error().code, "read", path};
    }
    if (content->size() > limit) {
        return SystemError{std::make_error_code(std::errc::file_too_large), "read", path};
    }
    return content;
}

SystemResult<std::string> read_file_start(const std::filesystem::path& path, std::size_t count) {
    const SystemResult<UniqueHandle> file = open_to_read(path, LastLink::refuse);
    if (!file) {
        return file.error();
    }
    if (!is_regular(file->get())) {
        return std::string();
    }
    SystemResult<std::string> start = read_up_to(file->get(), count);
    return start ? std::move(start).value() : std::string();
}

}  // namespace platform
