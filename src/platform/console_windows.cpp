// A reader that went away already fails the write (ERROR_NO_DATA, ERROR_BROKEN_PIPE):
// Windows raises no signal for it, nor for a file grown past a limit.
#include <windows.h>

#include <algorithm>
#include <limits>

#include "platform/console.hpp"
#include "platform/last_error_windows.hpp"

namespace platform {
namespace {

// Every byte, in as many writes as a DWORD length needs; false with the system's
// error once one fails.
bool write_all(HANDLE handle, std::string_view bytes) noexcept {
    while (!bytes.empty()) {
        const DWORD part =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size(), std::numeric_limits<DWORD>::max()));
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), part, &written, nullptr)) {
            return false;
        }
        if (written == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

HANDLE standard_output() {
    return GetStdHandle(STD_OUTPUT_HANDLE);
}

}  // namespace

// A handle value left over from a closed stream is not open: its type is unknown.
bool standard_output_is_open() {
    const HANDLE handle = standard_output();
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    return GetFileType(handle) != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR;
}

// Only a console answers for its mode; a pipe, a file and the null device do not.
bool standard_output_is_terminal() {
    DWORD mode = 0;
    return GetConsoleMode(standard_output(), &mode) != 0;
}

void report_lost_output_as_errors() {}

SystemResult<void> write_standard_output(std::string_view bytes) {
    if (!write_all(standard_output(), bytes)) {
        return windows::failed_with_last_error("write to standard output");
    }
    return {};
}

void write_standard_error(std::string_view text) noexcept {
    write_all(GetStdHandle(STD_ERROR_HANDLE), text);
}

}  // namespace platform
