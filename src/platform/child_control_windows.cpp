// Waits on the process handle and reads its exit code. An exception that ended the
// child is an NTSTATUS of error severity in its exit code; it is given as the signal
// the C runtime raises for that exception, SIGABRT for those it raises none for.
#include <windows.h>

#include <csignal>
#include <system_error>

#include "platform/child_control.hpp"
#include "platform/exit_codes_windows.hpp"

namespace platform {
namespace {

using windows::killed_exit_code;
using windows::terminated_exit_code;

struct ExceptionSignal {
    DWORD code;
    int signal;
};

constexpr ExceptionSignal exception_signals[] = {
    {0xC0000005, SIGSEGV},  // access violation
    {0xC00000FD, SIGSEGV},  // stack overflow
    {0xC0000006, SIGSEGV},  // in-page error
    {0xC000001D, SIGILL},   // illegal instruction
    {0xC0000096, SIGILL},   // privileged instruction
    {0xC0000094, SIGFPE},   // integer division by zero
    {0xC0000095, SIGFPE},   // integer overflow
    {0xC000008E, SIGFPE},   // floating-point division by zero
    {0xC0000090, SIGFPE},   // invalid floating-point operation
    {0xC000013A, SIGINT},   // ended by Ctrl-C
};

bool is_exception(DWORD code) {
    return (code & 0xF0000000) == 0xC0000000;
}

ChildEnd end_of(DWORD code) {
    if (!is_exception(code)) {
        return {static_cast<int>(code), std::nullopt};
    }
    for (const ExceptionSignal& known : exception_signals) {
        if (known.code == code) {
            return {std::nullopt, known.signal};
        }
    }
    return {std::nullopt, SIGABRT};
}

ChildEnd end_once_ended(HANDLE process) {
    DWORD code = 0;
    if (!GetExitCodeProcess(process, &code)) {
        return ChildEnd{};
    }
    return end_of(code);
}

}  // namespace

ChildEnd reap(ChildHandle& child) {
    if (!child) {
        return {};
    }
    const bool ended = WaitForSingleObject(child.native(), INFINITE) == WAIT_OBJECT_0;
    const ChildEnd end = ended ? end_once_ended(child.native()) : ChildEnd{};
    child.reset();
    return end;
}

SystemResult<std::optional<ChildEnd>> reap_if_ended(ChildHandle& child) {
    const auto refused = [](DWORD code) {
        return SystemError{std::error_code(static_cast<int>(code), std::system_category()),
                           "wait for a child", {}};
    };
    if (!child) {
        return refused(ERROR_INVALID_HANDLE);
    }
    switch (WaitForSingleObject(child.native(), 0)) {
        case WAIT_TIMEOUT:
            return std::optional<ChildEnd>{};
        case WAIT_OBJECT_0: {
            const ChildEnd end = end_once_ended(child.native());
            child.reset();
            return std::optional<ChildEnd>{end};
        }
        default: {
            const SystemError error = refused(GetLastError());
            child.reset();
            return error;
        }
    }
}

std::optional<int> ending_signal(const ChildHandle& child) {
    if (!child || WaitForSingleObject(child.native(), INFINITE) != WAIT_OBJECT_0) {
        return std::nullopt;
    }
    return end_once_ended(child.native()).signal;
}

void ask_child_to_end(const ChildHandle& child) {
    if (child) {
        TerminateProcess(child.native(), terminated_exit_code);
    }
}

void kill_child(const ChildHandle& child) {
    if (child) {
        TerminateProcess(child.native(), killed_exit_code);
    }
}

}  // namespace platform
