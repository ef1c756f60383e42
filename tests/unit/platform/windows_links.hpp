// Reparse points for the Windows tests: symbolic links to files and directories and
// junctions. Each maker answers whether a reparse point now stands at `link`: Wine
// makes none (it reports success for a symbolic link and refuses a junction), and the
// tests that need one skip there.
#pragma once

#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/handle_windows.hpp"

namespace platform_test {

enum class LinkKind { file_link, directory_link, junction };

inline const char* name_of(LinkKind kind) {
    switch (kind) {
    case LinkKind::file_link: return "file_link";
    case LinkKind::directory_link: return "directory_link";
    case LinkKind::junction: return "junction";
    }
    return "?";
}

inline bool is_reparse_point_at(const std::filesystem::path& link) {
    const DWORD attributes = GetFileAttributesW(link.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// The mount-point layout of REPARSE_DATA_BUFFER, which only the driver headers spell.
struct MountPointData {
    DWORD tag;
    WORD data_length;
    WORD reserved;
    WORD substitute_offset;
    WORD substitute_length;
    WORD print_offset;
    WORD print_length;
    wchar_t names[1024];
};

inline bool make_junction(const std::filesystem::path& link, const std::filesystem::path& target) {
    if (!CreateDirectoryW(link.c_str(), nullptr)) {
        return false;
    }
    const platform::windows::UniqueHandle dir(CreateFileW(
        link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    const std::wstring substitute = L"\\??\\" + std::filesystem::absolute(target).native();
    MountPointData data{};
    data.tag = IO_REPARSE_TAG_MOUNT_POINT;
    data.substitute_length = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
    data.print_offset = static_cast<WORD>(data.substitute_length + sizeof(wchar_t));
    std::memcpy(data.names, substitute.c_str(), data.substitute_length);
    data.data_length = static_cast<WORD>(4 * sizeof(WORD) + data.print_offset + sizeof(wchar_t));
    DWORD returned = 0;
    const bool made = dir && DeviceIoControl(dir.get(), FSCTL_SET_REPARSE_POINT, &data,
                                             data.data_length + 8, nullptr, 0, &returned, nullptr);
    if (!made) {
        RemoveDirectoryW(link.c_str());
    }
    return made && is_reparse_point_at(link);
}

inline bool make_link(LinkKind kind, const std::filesystem::path& link,
                      const std::filesystem::path& target) {
    // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE: in developer mode no privilege is needed.
    constexpr DWORD unprivileged = 0x2;
    switch (kind) {
    case LinkKind::junction: return make_junction(link, target);
    case LinkKind::directory_link:
        return CreateSymbolicLinkW(link.c_str(), target.c_str(),
                                   SYMBOLIC_LINK_FLAG_DIRECTORY | unprivileged) &&
               is_reparse_point_at(link);
    case LinkKind::file_link:
        return CreateSymbolicLinkW(link.c_str(), target.c_str(), unprivileged) &&
               is_reparse_point_at(link);
    }
    return false;
}

}  // namespace platform_test
