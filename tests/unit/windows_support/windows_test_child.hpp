// Where the Windows tests of processes find their helper child
// (windows_test_child.cpp): beside the test program, where the build puts it.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

namespace windows_support {

inline std::filesystem::path test_child() {
    std::wstring self(MAX_PATH, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), MAX_PATH));
    return std::filesystem::path(self).replace_filename(L"windows_test_child.exe");
}

}  // namespace windows_support
