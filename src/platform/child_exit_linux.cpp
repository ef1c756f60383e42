// A pidfd on the child: readable once it has ended, and it does not reap. Through
// syscall(): the glibc 2.36 header declares pidfd_open without C linkage.
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

#include "platform/child_exit.hpp"
#include "posix/posix.hpp"

namespace platform {

class ChildExit::Watch {
public:
    explicit Watch(posix::UniqueFd pidfd) : pidfd(std::move(pidfd)) {}
    posix::UniqueFd pidfd;
};

ChildExit::ChildExit(std::unique_ptr<Watch> watch) : watch_(std::move(watch)) {}
ChildExit::ChildExit(ChildExit&&) noexcept = default;
ChildExit& ChildExit::operator=(ChildExit&&) noexcept = default;
ChildExit::~ChildExit() = default;

SystemResult<ChildExit> ChildExit::watch(const ChildHandle& handle) {
    const ProcessId child = handle.pid();
    posix::UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, child, 0)));
    if (!pidfd) {
        return failed("watch for the end of process " + std::to_string(child));
    }
    return ChildExit(std::make_unique<Watch>(std::move(pidfd)));
}

NativeHandle ChildExit::ready_handle() const {
    return watch_ ? watch_->pidfd.get() : no_handle;
}

}  // namespace platform
