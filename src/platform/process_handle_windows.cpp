// The handle is a process handle: bound to the process object, which outlives the
// process while the handle holds it, so that its id cannot pass to another process
// and nothing done through the handle reaches a later one. It is signalled once the
// process has ended.
//
// The requests on Windows: kill() is TerminateProcess; suspend() and resume() are
// NtSuspendProcess and NtResumeProcess, which hold and release every thread.
// ask_to_end() and interrupt() are refused: a console control event reaches only a
// whole process group that shares this process's console, and the system neither says
// whether it was delivered nor lets a group be told from a process, so sending one
// could be a silent success.
#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <string>

#include "platform/exit_codes_windows.hpp"
#include "platform/handle_windows.hpp"
#include "platform/last_error_windows.hpp"
#include "platform/process_facts.hpp"
#include "platform/process_handle.hpp"

extern "C" {
NTSTATUS NTAPI NtSuspendProcess(HANDLE process);
NTSTATUS NTAPI NtResumeProcess(HANDLE process);
ULONG NTAPI RtlNtStatusToDosError(NTSTATUS status);
}

namespace platform {

class ProcessHandle::Binding {
public:
    explicit Binding(windows::UniqueHandle process) : process(std::move(process)) {}
    windows::UniqueHandle process;
};

namespace {

using windows::killed_exit_code;

constexpr DWORD handle_access = SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_SUSPEND_RESUME |
                                PROCESS_QUERY_LIMITED_INFORMATION;

std::string process_named(ProcessId pid) {
    return "process " + std::to_string(pid);
}

SystemError refused(std::errc reason, std::string operation) {
    return {std::make_error_code(reason), std::move(operation), {}};
}

SystemResult<void> by_status(NTSTATUS status, std::string operation) {
    if (NT_SUCCESS(status)) {
        return {};
    }
    return SystemError{
        std::error_code(static_cast<int>(RtlNtStatusToDosError(status)), std::system_category()),
        std::move(operation),
        {}};
}

}  // namespace

ProcessHandle::ProcessHandle(ProcessId pid, std::unique_ptr<Binding> binding)
    : pid_(pid), binding_(std::move(binding)) {}
ProcessHandle::ProcessHandle(ProcessHandle&&) noexcept = default;
ProcessHandle& ProcessHandle::operator=(ProcessHandle&&) noexcept = default;
ProcessHandle::~ProcessHandle() = default;

// OpenProcess reads an id that names no process as an invalid parameter.
SystemResult<ProcessHandle> ProcessHandle::open(ProcessId pid) {
    const std::string operation = "open a handle on " + process_named(pid);
    if (pid == 0) {
        return refused(std::errc::no_such_process, operation);
    }
    windows::UniqueHandle process(OpenProcess(handle_access, FALSE, pid));
    if (!process) {
        if (GetLastError() == ERROR_INVALID_PARAMETER) {
            return refused(std::errc::no_such_process, operation);
        }
        return windows::failed_with_last_error(operation);
    }
    return ProcessHandle(pid, std::make_unique<Binding>(std::move(process)));
}

// The handle holds the id, so a reading followed by "not ended" was of this process.
bool ProcessHandle::confirm(const CommandLineCheck& is_meant) {
    const std::optional<std::vector<std::string>> seen = command_line(pid_);
    return seen && is_meant(*seen) && !has_ended();
}

SystemResult<void> ProcessHandle::send(Request request) const {
    const std::string operation = "make a request of " + process_named(pid_);
    if (has_ended()) {
        return refused(std::errc::no_such_process, operation);
    }
    const HANDLE process = binding_->process.get();
    switch (request) {
        case Request::kill:
            if (!TerminateProcess(process, killed_exit_code)) {
                return windows::failed_with_last_error(operation);
            }
            return {};
        case Request::suspend:
            return by_status(NtSuspendProcess(process), operation);
        case Request::resume:
            return by_status(NtResumeProcess(process), operation);
        case Request::end:
        case Request::interrupt:
            break;
    }
    return refused(std::errc::operation_not_supported, operation);
}

bool ProcessHandle::ended_within(std::chrono::milliseconds limit) const {
    const auto wait = static_cast<DWORD>(
        std::clamp<long long>(limit.count(), 0, static_cast<long long>(INFINITE) - 1));
    return WaitForSingleObject(binding_->process.get(), wait) == WAIT_OBJECT_0;
}

// The spawner holds the child's handle until it is waited for, and with it the id.
SystemResult<void> kill_unwaited_child(ProcessId child) {
    const std::string operation = "kill " + process_named(child);
    const windows::UniqueHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, child));
    if (!process) {
        return windows::failed_with_last_error(operation);
    }
    if (!TerminateProcess(process.get(), killed_exit_code)) {
        return windows::failed_with_last_error(operation);
    }
    return {};
}

}  // namespace platform
