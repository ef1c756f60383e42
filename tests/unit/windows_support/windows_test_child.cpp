// What the Windows platform tests start: a console program that reports what it was
// given, through the wide command line as its C runtime splits it (wmain), writing
// UTF-8 without newline translation. Its first argument picks what it does.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr DWORD longest_sleep_ms = 60'000;

std::string utf8(std::wstring_view text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string converted(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), converted.data(),
                        size, nullptr, nullptr);
    return converted;
}

void write_to(DWORD stream, std::string_view text) {
    DWORD written = 0;
    WriteFile(GetStdHandle(stream), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void say(std::wstring_view text) {
    write_to(STD_OUTPUT_HANDLE, utf8(text) + "\n");
}

const wchar_t* file_type(DWORD stream) {
    const HANDLE handle = GetStdHandle(stream);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return L"none";
    }
    switch (GetFileType(handle)) {
        case FILE_TYPE_PIPE:
            return L"pipe";
        case FILE_TYPE_CHAR:
            return L"char";
        case FILE_TYPE_DISK:
            return L"disk";
        default:
            return L"unknown";
    }
}

void echo_input() {
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &count, nullptr) &&
           count > 0) {
        write_to(STD_OUTPUT_HANDLE, std::string_view(buffer, count));
    }
}

// Written whole under another name first, so that a reader never sees part of it.
void write_pid_file(const wchar_t* path, DWORD pid) {
    const std::wstring partial = std::wstring(path) + L".partial";
    const HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    const std::string text = std::to_string(pid);
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    MoveFileExW(partial.c_str(), path, MOVEFILE_REPLACE_EXISTING);
}

// Starts this program again, sleeping, in whatever job this process is in, with this
// process's standard streams or with none; its id, or 0 when it could not start.
DWORD start_sleeping_copy(bool with_streams) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(self) + L"\" sleep";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    if (with_streams) {
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    }
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(self, line.data(), nullptr, nullptr, with_streams ? TRUE : FALSE, 0,
                        nullptr, nullptr, &startup, &info)) {
        return 0;
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return info.dwProcessId;
}

// A sleeping copy with this process's streams, whose id is said, also into `pid_file`
// when given: a run that is stopped gives its caller no output to read it from.
int leave_grandchild(const wchar_t* pid_file) {
    const DWORD pid = start_sleeping_copy(true);
    if (pid == 0) {
        return 91;
    }
    say(std::to_wstring(pid));
    if (pid_file != nullptr) {
        write_pid_file(pid_file, pid);
    }
    Sleep(longest_sleep_ms);
    return 0;
}

// A sleeping copy with none of this process's streams, whose id is said; this one
// returns at once: a helper left behind.
int leave_helper() {
    const DWORD pid = start_sleeping_copy(false);
    if (pid == 0) {
        return 91;
    }
    say(std::to_wstring(pid));
    return 0;
}

// `count` bytes of 'x', then `tail` as it is.
void write_bytes(std::uint64_t count, std::wstring_view tail) {
    const std::string block(64 * 1024, 'x');
    for (std::uint64_t left = count; left > 0;) {
        const std::size_t size =
            left < block.size() ? static_cast<std::size_t>(left) : block.size();
        write_to(STD_OUTPUT_HANDLE, std::string_view(block.data(), size));
        left -= size;
    }
    write_to(STD_OUTPUT_HANDLE, utf8(tail));
}

// "y\n" until nobody reads it, as yes(1) does.
void yes() {
    const std::string block = [] {
        std::string lines;
        for (int i = 0; i < 4096; ++i) {
            lines += "y\n";
        }
        return lines;
    }();
    DWORD written = 0;
    while (WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), block.data(),
                     static_cast<DWORD>(block.size()), &written, nullptr)) {
    }
}

void flood() {
    const std::string block(64 * 1024, 'x');
    for (int i = 0; i < 1024; ++i) {
        write_to(STD_OUTPUT_HANDLE, block);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring_view mode = argc > 1 ? argv[1] : L"";
    if (mode == L"args") {
        for (int i = 2; i < argc; ++i) {
            say(argv[i]);
        }
    } else if (mode == L"exit" && argc > 2) {
        return std::wcstol(argv[2], nullptr, 10);
    } else if (mode == L"env" && argc > 2) {
        const wchar_t* value = _wgetenv(argv[2]);
        say(value != nullptr ? value : L"<unset>");
    } else if (mode == L"cwd") {
        wchar_t directory[MAX_PATH];
        GetCurrentDirectoryW(MAX_PATH, directory);
        say(directory);
    } else if (mode == L"streams") {
        write_to(STD_ERROR_HANDLE, "");
        say(std::wstring(file_type(STD_INPUT_HANDLE)) + L" " + file_type(STD_OUTPUT_HANDLE) + L" " +
            file_type(STD_ERROR_HANDLE));
    } else if (mode == L"handle" && argc > 2) {
        DWORD flags = 0;
        const auto value = static_cast<std::uintptr_t>(std::wcstoull(argv[2], nullptr, 16));
        say(GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) ? L"open" : L"closed");
    } else if (mode == L"echo") {
        echo_input();
    } else if (mode == L"both") {
        write_to(STD_OUTPUT_HANDLE, "to output");
        write_to(STD_ERROR_HANDLE, "to error");
    } else if (mode == L"sleep") {
        Sleep(longest_sleep_ms);
    } else if (mode == L"grandchild") {
        return leave_grandchild(argc > 2 ? argv[2] : nullptr);
    } else if (mode == L"say" && argc > 4) {
        write_to(STD_OUTPUT_HANDLE, utf8(argv[2]) + "\n");
        write_to(STD_ERROR_HANDLE, utf8(argv[3]) + "\n");
        return std::wcstol(argv[4], nullptr, 10);
    } else if (mode == L"say-sleep" && argc > 2) {
        write_to(STD_ERROR_HANDLE, utf8(argv[2]) + "\n");
        Sleep(longest_sleep_ms);
    } else if (mode == L"write" && argc > 3) {
        write_bytes(std::wcstoull(argv[2], nullptr, 10), argv[3]);
    } else if (mode == L"yes") {
        yes();
    } else if (mode == L"raise" && argc > 2) {
        // Unhandled, it ends the process with its code, as a fault does.
        RaiseException(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 16)),
                       EXCEPTION_NONCONTINUABLE, 0, nullptr);
    } else if (mode == L"leave") {
        return leave_helper();
    } else if (mode == L"flood") {
        flood();
    } else if (mode == L"crash" && argc > 2) {
        // An address from outside, so that the compiler cannot see the fault coming.
        *reinterpret_cast<volatile int*>(std::wcstoull(argv[2], nullptr, 16)) = 1;
    } else {
        return 90;
    }
    return 0;
}
