// A POSIX process group, whose id is its leader's; SIGKILL to the negative id reaches
// every member. The id is all there is to hold.
#include <signal.h>

#include <utility>

#include "platform/process_exists.hpp"
#include "platform/process_group.hpp"
#include "platform/process_group_posix.hpp"

namespace platform {

class ChildGroup::Owned {};

ChildGroup::ChildGroup() = default;
ChildGroup::ChildGroup(ProcessId leader, std::unique_ptr<Owned> owned)
    : leader_(leader), held_(owned != nullptr && leader > 0), owned_(std::move(owned)) {}
ChildGroup::ChildGroup(ChildGroup&& other) noexcept
    : leader_(other.leader_),
      held_(std::exchange(other.held_, false)),
      owned_(std::move(other.owned_)) {}
ChildGroup& ChildGroup::operator=(ChildGroup&& other) noexcept {
    if (this != &other) {
        leader_ = other.leader_;
        held_ = std::exchange(other.held_, false);
        owned_ = std::move(other.owned_);
    }
    return *this;
}
ChildGroup::~ChildGroup() = default;

void ChildGroup::kill() const {
    if (held_) {
        ::kill(-leader_, SIGKILL);
    }
}

void ChildGroup::kill_leaderless() const {
    if (held_ && !process_exists(leader_)) {
        ::kill(-leader_, SIGKILL);
    }
}

ChildGroup held_group(ProcessId leader) {
    return ChildGroup(leader, std::make_unique<ChildGroup::Owned>());
}

}  // namespace platform
