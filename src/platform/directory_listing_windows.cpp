/*
 * Reads a directory through its open handle, one buffer of chained variable-length records at a
 * time, and appends them to the caller's vector. A failing call ends the loop, and its error code
 * tells a finished listing from a real failure.
 */
#include "platform/directory_listing_windows.hpp"

#include "platform/last_error_windows.hpp"

namespace platform::windows {

std::error_code list_directory(HANDLE dir, std::vector<ListedEntry>& entries) {
    // LONGLONG elements give the 8-byte alignment the records need.
    std::vector<LONGLONG> buffer(8 * 1024);
    // Restarts the scan, even on a handle already read from; later calls continue it.
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    while (GetFileInformationByHandleEx(dir, kind, buffer.data(),
                                        static_cast<DWORD>(buffer.size() * sizeof(LONGLONG)))) {
        kind = FileIdBothDirectoryInfo;
        const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
        while (true) {
            const auto* item = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bytes);
            // The length is in bytes and no NUL ends the name.
            std::wstring name(item->FileName, item->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..") {
                entries.push_back({std::move(name), item->FileAttributes, item->FileId.QuadPart,
                                   item->EndOfFile.QuadPart, item->LastWriteTime.QuadPart,
                                   item->ChangeTime.QuadPart});
            }
            if (item->NextEntryOffset == 0) {
                break;
            }
            bytes += item->NextEntryOffset;
        }
    }
    return GetLastError() == ERROR_NO_MORE_FILES ? std::error_code{} : last_error_code();
}

}  // namespace platform::windows
