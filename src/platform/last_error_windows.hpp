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

inline std::error_code last_error_code() {
    return {static_cast<int>(GetLastError()), std::system_category()};
}

inline SystemError failed_with_last_error(std::string operation,
                                          std::filesystem::path object = {}) {
    return {last_error_code(), std::move(operation), std::move(object)};
}

}  // namespace platform::windows
