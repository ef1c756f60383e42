// Internal to the Windows back ends: the entries of a directory held open, read
// through its handle rather than its name, so that they are the entries of that very
// directory. Attributes and times are as the directory records them, links not
// followed.
#pragma once

#include <windows.h>

#include <string>
#include <system_error>
#include <vector>

namespace platform::windows {

struct ListedEntry {
    std::wstring name;
    DWORD attributes = 0;
    LONGLONG id = 0;
    LONGLONG size = 0;
    LONGLONG last_write = 0;
    LONGLONG change = 0;
};

// The entries of `dir` (opened with FILE_LIST_DIRECTORY) but "." and "..".
std::error_code list_directory(HANDLE dir, std::vector<ListedEntry>& entries);

}  // namespace platform::windows
