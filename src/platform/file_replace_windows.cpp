// The temporary is made beside the target with CREATE_NEW and moved over it with
// MoveFileExW, which replaces a link at the target's name rather than writing through
// it. The directory is held open while this runs, without sharing deletion, so it
// cannot be renamed away or swapped for another in the meantime. As on POSIX systems
// the data is not flushed: a crash may lose the new contents, but the move never
// exposes a half-written file.
//
// Windows expresses one permission of a file by itself, the read-only attribute: a
// replacement without owner_write is made read-only, the others stay writable; who
// else may read the file is for the DACL that it inherits from its directory.
#include <windows.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "platform/file_replace.hpp"
#include "platform/handle_windows.hpp"
#include "platform/last_error_windows.hpp"
#include "platform/random_bytes.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;
using windows::last_error_code;
using windows::UniqueHandle;

std::optional<std::wstring> hidden_temporary_name(const fs::path& target) {
    std::array<unsigned char, 8> random{};
    if (!fill_random(random)) {
        return std::nullopt;
    }
    std::wstring suffix;
    for (const unsigned char byte : random) {
        std::array<wchar_t, 3> hex{};
        std::swprintf(hex.data(), hex.size(), L"%02x", byte);
        suffix += hex.data();
    }
    return L"." + target.filename().native() + L".tmp-" + suffix;
}

// Writes the new contents into the open temporary.
using Fill = std::function<std::error_code(HANDLE file)>;

std::error_code write_whole(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD part = static_cast<DWORD>(
            std::min<std::size_t>(bytes.size(), std::numeric_limits<DWORD>::max()));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), part, &written, nullptr)) {
            return last_error_code();
        }
        bytes.remove_prefix(written);
    }
    return {};
}

// The directory that will hold the target, kept from being moved while it is held.
SystemResult<UniqueHandle> hold_directory(const fs::path& directory, DirectoryLink link) {
    const DWORD no_follow = link == DirectoryLink::refuse ? FILE_FLAG_OPEN_REPARSE_POINT : 0;
    UniqueHandle held(CreateFileW(directory.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | no_follow, nullptr));
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (!held || !GetFileInformationByHandleEx(held.get(), FileAttributeTagInfo, &info,
                                               sizeof(info))) {
        return windows::failed_with_last_error(replace_step::open_directory, directory);
    }
    // Some systems (Wine among them) follow a link even when asked not to; the
    // attributes of the name itself still tell.
    const DWORD named = GetFileAttributesW(directory.c_str());
    const bool is_link = ((info.FileAttributes | (named == INVALID_FILE_ATTRIBUTES ? 0 : named)) &
                          FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if ((info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return SystemError{windows::error_of(ERROR_DIRECTORY), replace_step::open_directory,
                           directory};
    }
    if (link == DirectoryLink::refuse && is_link) {
        return SystemError{windows::error_of(windows::error_stopped_on_link),
                           replace_step::open_directory, directory};
    }
    return held;
}

// A read-only file cannot be replaced; its attribute is lifted for the move and put
// back should the move fail.
std::error_code move_over(const fs::path& temporary, const fs::path& target) {
    constexpr DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    if (MoveFileExW(temporary.c_str(), target.c_str(), flags)) {
        return {};
    }
    const std::error_code error = last_error_code();
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (error != std::errc::permission_denied || attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) !=
            FILE_ATTRIBUTE_READONLY ||
        !SetFileAttributesW(target.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) {
        return error;
    }
    if (MoveFileExW(temporary.c_str(), target.c_str(), flags)) {
        return {};
    }
    const std::error_code again = last_error_code();
    SetFileAttributesW(target.c_str(), attributes);
    return again;
}

// A file another program holds open (a reader, even one that shares deletion, a virus
// scanner, an indexer) cannot be moved over: the move fails with a sharing violation or
// access denied. Such holds last moments, so the move is tried again for a while;
// access denied counts only where the target is a plain file, as a directory or a
// locked-down file refuses for good.
constexpr std::chrono::milliseconds hold_outlasted{2000};

bool may_be_held(const std::error_code& error, const fs::path& target) {
    if (error.value() == ERROR_SHARING_VIOLATION || error.value() == ERROR_LOCK_VIOLATION) {
        return true;
    }
    const DWORD attributes = GetFileAttributesW(target.c_str());
    return error.value() == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) == 0;
}

std::error_code move_over_once_let_go(const fs::path& temporary, const fs::path& target) {
    const auto give_up = std::chrono::steady_clock::now() + hold_outlasted;
    std::chrono::milliseconds pause{1};
    for (;;) {
        const std::error_code error = move_over(temporary, target);
        if (!error || !may_be_held(error, target) || std::chrono::steady_clock::now() >= give_up) {
            return error;
        }
        Sleep(static_cast<DWORD>(pause.count()));
        pause = std::min(pause * 2, std::chrono::milliseconds{50});
    }
}

void discard(const fs::path& temporary) {
    SetFileAttributesW(temporary.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(temporary.c_str());
}

SystemResult<void> replace_through(const fs::path& temporary, const fs::path& target,
                                   bool read_only, const Fill& fill) {
    UniqueHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return windows::failed_with_last_error(replace_step::create_temporary, temporary);
    }
    std::error_code error = fill(file.get());
    if (!CloseHandle(file.release()) && !error) {
        error = last_error_code();
    }
    if (!error && read_only && !SetFileAttributesW(temporary.c_str(), FILE_ATTRIBUTE_READONLY)) {
        error = last_error_code();
    }
    const char* step = replace_step::write;
    if (!error) {
        error = move_over_once_let_go(temporary, target);
        step = replace_step::rename;
    }
    if (error) {
        discard(temporary);
        return SystemError{error, step, target};
    }
    return {};
}

SystemResult<void> replace_with(const fs::path& target, const Replacement& how,
                                const Fill& fill) {
    const fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const SystemResult<UniqueHandle> held = hold_directory(directory, how.directory_link);
    if (!held) {
        return held.error();
    }
    const std::optional<std::wstring> temporary = hidden_temporary_name(target);
    if (!temporary) {
        return SystemError{std::make_error_code(std::errc::io_error), replace_step::name_temporary,
                           target};
    }
    const bool read_only = (how.permissions & fs::perms::owner_write) == fs::perms::none;
    return replace_through(directory / *temporary, target, read_only, fill);
}

std::error_code copy_contents(HANDLE from, HANDLE to) {
    std::array<char, 64 * 1024> buffer{};
    while (true) {
        DWORD got = 0;
        if (!ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            return last_error_code();
        }
        if (got == 0) {
            return {};
        }
        if (std::error_code error = write_whole(to, std::string_view(buffer.data(), got))) {
            return error;
        }
    }
}

}  // namespace

SystemResult<void> replace_file(const fs::path& target, std::string_view content,
                                const Replacement& how) {
    return replace_with(target, how, [content](HANDLE file) { return write_whole(file, content); });
}

SystemResult<void> replace_with_copy(const fs::path& target, const fs::path& source) {
    const UniqueHandle from(CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!from || !GetFileInformationByHandle(from.get(), &info)) {
        return windows::failed_with_last_error("read", source);
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return SystemError{std::make_error_code(std::errc::is_a_directory), "copy", source};
    }
    const bool read_only = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    const Replacement how{read_only ? fs::perms::owner_read : new_file_permissions(),
                          DirectoryLink::follow};
    // No lock against children starting meanwhile: the copy's handle is made
    // uninheritable, so no child can keep it open for writing.
    return replace_with(target, how, [&from](HANDLE file) { return copy_contents(from.get(), file); });
}

fs::perms new_file_permissions() {
    // No mask: a new file is readable and writable, the DACL it inherits says by whom.
    return fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
           fs::perms::group_write | fs::perms::others_read | fs::perms::others_write;
}

}  // namespace platform
