// The process handle CreateProcessW gave: while it is open the child's id cannot be
// given to another process, and it is what every verb on the child goes through.
#include <utility>

#include "platform/child_handle.hpp"
#include "platform/child_handle_windows.hpp"

namespace platform {

class ChildHandle::Owned {
public:
    explicit Owned(windows::UniqueHandle process) : process(std::move(process)) {}
    windows::UniqueHandle process;
};

ChildHandle::ChildHandle() = default;
ChildHandle::ChildHandle(ProcessId pid, std::unique_ptr<Owned> owned)
    : pid_(pid), held_(owned != nullptr), owned_(std::move(owned)) {}
ChildHandle::ChildHandle(ChildHandle&& other) noexcept
    : pid_(other.pid_), held_(std::exchange(other.held_, false)), owned_(std::move(other.owned_)) {}
ChildHandle& ChildHandle::operator=(ChildHandle&& other) noexcept {
    if (this != &other) {
        pid_ = other.pid_;
        held_ = std::exchange(other.held_, false);
        owned_ = std::move(other.owned_);
    }
    return *this;
}
ChildHandle::~ChildHandle() = default;

NativeHandle ChildHandle::native() const {
    return owned_ ? owned_->process.get() : no_handle;
}

void ChildHandle::reset() {
    held_ = false;
    owned_.reset();
}

ChildHandle windows::owned_child(ProcessId pid, UniqueHandle process) {
    return ChildHandle(pid, std::make_unique<ChildHandle::Owned>(std::move(process)));
}

}  // namespace platform
