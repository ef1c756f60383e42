// Internal to the Windows back ends: the error of the system call that just failed,
// as GetLastError() left it, in the shape every platform interface reports.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "platform/system_result.hpp"

namespace platform::windows {

// ERROR_STOPPED_ON_SYMLINK, which MinGW-w64's headers do not spell: an open that was
// not to go through a link met one.
inline constexpr DWORD error_stopped_on_link = 681;

inline std::error_code last_error() {
    return {static_cast<int>(GetLastError()), std::system_category()};
}

inline std::error_code error_of(DWORD code) {
    return {static_cast<int>(code), std::system_category()};
}

inline SystemError failed_call(std::string operation, std::filesystem::path object = {}) {
    return {last_error(), std::move(operation), std::move(object)};
}

}  // namespace platform::windows
