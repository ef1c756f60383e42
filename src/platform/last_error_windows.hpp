// Internal to the Windows back ends: the error of the system call that just failed,
// GetLastError() in the system's own category, as failed() gives errno on POSIX.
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

inline std::error_code error_of(DWORD code) {
    return {static_cast<int>(code), std::system_category()};
}

inline std::error_code last_error_code() {
    return {static_cast<int>(GetLastError()), std::system_category()};
}

inline SystemError failed_with_last_error(std::string operation,
                                          std::filesystem::path object = {}) {
    return {last_error_code(), std::move(operation), std::move(object)};
}

}  // namespace platform::windows
