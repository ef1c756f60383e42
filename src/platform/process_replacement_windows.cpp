// Windows has no exec: the program is started with the same standard handles, in a
// job object that ends it should this process be ended, and this process waits for
// it and exits with its exit code. Ctrl-C and Ctrl-Break reach both on their console;
// this process lets the program decide what they mean and waits on.
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/command_line_windows.hpp"
#include "platform/handle_windows.hpp"
#include "platform/last_error_windows.hpp"
#include "platform/process_replacement.hpp"
#include "platform/utf16_windows.hpp"

namespace platform {
namespace {

using windows::UniqueHandle;

bool same_name(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// "NAME=VALUE" entries; the hidden "=C:=C:\dir" ones have a name that starts with '='.
std::wstring_view name_of(std::wstring_view entry) {
    return entry.substr(0, entry.find(L'=', 1));
}

// This process's environment with `additions` laid over it, names compared as
// Windows compares them, without case; absent when an addition is not text.
std::optional<std::wstring> environment_block(const EnvironmentAdditions& additions) {
    std::vector<std::pair<std::wstring, std::wstring>> added;
    for (const auto& [name, value] : additions) {
        std::optional<std::wstring> wide_name = windows::to_utf16(name);
        std::optional<std::wstring> wide_value = windows::to_utf16(value);
        if (!wide_name || !wide_value) {
            return std::nullopt;
        }
        added.emplace_back(std::move(*wide_name), std::move(*wide_value));
    }
    const std::unique_ptr<wchar_t, BOOL (*)(LPWCH)> current(GetEnvironmentStringsW(),
                                                            FreeEnvironmentStringsW);
    std::wstring block;
    for (const wchar_t* entry = current.get(); entry != nullptr && *entry != L'\0';
         entry += std::wcslen(entry) + 1) {
        const std::wstring_view name = name_of(entry);
        if (std::none_of(added.begin(), added.end(),
                         [&](const auto& addition) { return same_name(addition.first, name); })) {
            block.append(entry).push_back(L'\0');
        }
    }
    for (const auto& [name, value] : added) {
        block.append(name).append(L"=").append(value).push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
}

UniqueHandle kill_on_close_job() {
    UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // The program may start a new session of its own, which leaves the job.
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_BREAKAWAY_OK;
    if (job && !SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                        sizeof limits)) {
        job.reset();
    }
    return job;
}

// The standard handles as they are, made inheritable so that the program gets them.
STARTUPINFOW with_standard_handles() {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    for (const HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
            SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        }
    }
    return startup;
}

BOOL WINAPI leave_to_the_program(DWORD event) {
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

[[noreturn]] void exit_as(const UniqueHandle& program) {
    SetConsoleCtrlHandler(leave_to_the_program, TRUE);
    WaitForSingleObject(program.get(), INFINITE);
    DWORD exit_code = 1;
    GetExitCodeProcess(program.get(), &exit_code);
    ExitProcess(exit_code);
}

}  // namespace

SystemError replace_this_process(const std::filesystem::path& program,
                                 const std::vector<std::string>& args,
                                 const EnvironmentAdditions& additions) {
    const auto error = [&](std::error_code code) { return SystemError{code, "run", program}; };
    const std::optional<std::wstring> application = windows::to_utf16(program.string());
    std::optional<std::wstring> line = windows::quoted_command_line(args);
    const std::optional<std::wstring> environment = environment_block(additions);
    if (!application || !line || !environment) {
        return error(std::make_error_code(std::errc::invalid_argument));
    }
    const UniqueHandle job = kill_on_close_job();
    if (!job) {
        return error(windows::last_error_code());
    }
    STARTUPINFOW startup = with_standard_handles();
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(application->c_str(), line->data(), nullptr, nullptr, TRUE,
                        CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED,
                        const_cast<wchar_t*>(environment->c_str()), nullptr, &startup,
                        &started)) {
        return error(windows::last_error_code());
    }
    const UniqueHandle process(started.hProcess);
    const UniqueHandle thread(started.hThread);
    if (!AssignProcessToJobObject(job.get(), process.get())) {
        const std::error_code code = windows::last_error_code();
        TerminateProcess(process.get(), 1);
        WaitForSingleObject(process.get(), INFINITE);
        return error(code);
    }
    if (ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
        const std::error_code code = windows::last_error_code();
        TerminateProcess(process.get(), 1);
        WaitForSingleObject(process.get(), INFINITE);
        return error(code);
    }
    exit_as(process);
}

}  // namespace platform
