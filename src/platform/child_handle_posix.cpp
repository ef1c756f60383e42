// An unreaped POSIX child keeps its id by itself: the id is all there is to hold.
#include "platform/child_handle.hpp"
#include "platform/child_handle_posix.hpp"

#include <utility>

namespace platform {

// Has no state: a non-null pointer to it is what makes the constructor set held_.
class ChildHandle::Owned {};

ChildHandle::ChildHandle() = default;
ChildHandle::ChildHandle(ProcessId pid, std::unique_ptr<Owned> owned)
    : pid_(pid), held_(owned != nullptr), owned_(std::move(owned)) {}
// A defaulted move would copy held_ and leave two handles claiming one child, so the source's flag
// is cleared here.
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
    return no_handle;
}

// pid_ keeps its old value, so callers must test the handle before using pid().
void ChildHandle::reset() {
    held_ = false;
    owned_.reset();
}

// Passing a null pointer instead would give an empty handle.
ChildHandle held_child(ProcessId pid) {
    return ChildHandle(pid, std::make_unique<ChildHandle::Owned>());
}

}  // namespace platform
