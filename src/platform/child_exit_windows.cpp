// A process handle is signalled once the process has ended, and waiting on it reaps
// nothing: the watch is a copy of the child's handle that can only be waited on.
#include <windows.h>

#include <string>
#include <system_error>

#include "platform/child_exit.hpp"
#include "platform/handle_windows.hpp"

namespace platform {

class ChildExit::Watch {
public:
    explicit Watch(windows::UniqueHandle process) : process(std::move(process)) {}
    windows::UniqueHandle process;
};

ChildExit::ChildExit(std::unique_ptr<Watch> watch) : watch_(std::move(watch)) {}
ChildExit::ChildExit(ChildExit&&) noexcept = default;
ChildExit& ChildExit::operator=(ChildExit&&) noexcept = default;
ChildExit::~ChildExit() = default;

SystemResult<ChildExit> ChildExit::watch(const ChildHandle& child) {
    HANDLE copy = nullptr;
    if (!child || !DuplicateHandle(GetCurrentProcess(), child.native(), GetCurrentProcess(), &copy,
                                   SYNCHRONIZE, FALSE, 0)) {
        const DWORD code = child ? GetLastError() : ERROR_INVALID_HANDLE;
        return SystemError{std::error_code(static_cast<int>(code), std::system_category()),
                           "watch for the end of process " + std::to_string(child.pid()), {}};
    }
    return ChildExit(std::make_unique<Watch>(windows::UniqueHandle(copy)));
}

NativeHandle ChildExit::ready_handle() const {
    return watch_ ? watch_->process.get() : no_handle;
}

}  // namespace platform
