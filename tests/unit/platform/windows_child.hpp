// A child of a Windows platform test, started with CreateProcessW: the helper
// windows_handover_child.exe next to the test, owned by its process handle, ended and
// always waited for when the test leaves it.
#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/command_line_windows.hpp"
#include "platform/handle_windows.hpp"
#include "platform/native.hpp"

namespace platform_test {

// The child's arguments for a sleep that outlasts any test.
inline const std::vector<std::string> sleep_a_minute{"sleep", "60000"};

// Windows gives ids in multiples of four; the last of them is never handed out here.
inline constexpr platform::ProcessId unused_pid = 0xfffffffc;

inline std::filesystem::path test_child_program() {
    std::wstring path(MAX_PATH, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length);
    return std::filesystem::path(path).parent_path() / "windows_handover_child.exe";
}

class WindowsChild {
public:
    // The helper with `args` after its own name.
    explicit WindowsChild(const std::vector<std::string>& args) {
        std::vector<std::string> argv{test_child_program().string()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::optional<std::wstring> line = platform::windows::quoted_command_line(argv);
        if (!line) {
            throw std::runtime_error("an argument of the test child is not text");
        }
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        if (!CreateProcessW(test_child_program().c_str(), line->data(), nullptr, nullptr, FALSE, 0,
                            nullptr, nullptr, &startup, &started)) {
            throw std::runtime_error("cannot start the test child: error " +
                                     std::to_string(GetLastError()));
        }
        process_.reset(started.hProcess);
        CloseHandle(started.hThread);
        pid_ = started.dwProcessId;
        argv_ = std::move(argv);
    }
    WindowsChild(const WindowsChild&) = delete;
    WindowsChild& operator=(const WindowsChild&) = delete;
    ~WindowsChild() {
        if (WaitForSingleObject(process_.get(), 0) != WAIT_OBJECT_0) {
            TerminateProcess(process_.get(), 1);
        }
        WaitForSingleObject(process_.get(), INFINITE);
    }

    platform::ProcessId pid() const { return pid_; }
    const std::vector<std::string>& argv() const { return argv_; }
    HANDLE handle() const { return process_.get(); }

    // Its exit code once it ends within `limit`; absent while it runs.
    std::optional<DWORD> exit_code_within(DWORD limit_ms) const {
        DWORD code = 0;
        if (WaitForSingleObject(process_.get(), limit_ms) != WAIT_OBJECT_0 ||
            !GetExitCodeProcess(process_.get(), &code)) {
            return std::nullopt;
        }
        return code;
    }

private:
    platform::windows::UniqueHandle process_;
    platform::ProcessId pid_ = 0;
    std::vector<std::string> argv_;
};

// A process the test did not start, ended and waited for if it is still there when
// the test leaves it.
class Stray {
public:
    explicit Stray(DWORD pid)
        : process_(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION,
                               FALSE, pid)) {}
    Stray(const Stray&) = delete;
    Stray& operator=(const Stray&) = delete;
    ~Stray() {
        if (process_ && WaitForSingleObject(process_.get(), 0) != WAIT_OBJECT_0) {
            TerminateProcess(process_.get(), 1);
            WaitForSingleObject(process_.get(), 20'000);
        }
    }

    explicit operator bool() const { return static_cast<bool>(process_); }
    bool ends_within(DWORD limit_ms) const {
        return WaitForSingleObject(process_.get(), limit_ms) == WAIT_OBJECT_0;
    }

private:
    platform::windows::UniqueHandle process_;
};

}  // namespace platform_test
