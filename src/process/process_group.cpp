#include "process/process_group.hpp"

#include <signal.h>

#include <cerrno>

namespace process {

ProcessGroup::ProcessGroup(pid_t group, GroupRegistry* registry)
    : group_(group), registry_(registry) {
    if (registry_ != nullptr) {
        registry_->group_started(group_);
    }
}

ProcessGroup::~ProcessGroup() {
    end();
}

void ProcessGroup::end() {
    if (group_ <= 0) {
        return;
    }
    // The leader was reaped: a live process under its id means a new owner.
    if (::kill(group_, 0) != 0 && errno == ESRCH) {
        ::kill(-group_, SIGKILL);
    }
    if (registry_ != nullptr) {
        registry_->group_ended(group_);
    }
    group_ = -1;
}

}  // namespace process
