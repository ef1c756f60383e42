/*
 * Ties a group's registration to its owner's life: announced on construction, withdrawn at the
 * first end, after which group_ is -1.
 */
#include "process/process_group.hpp"

namespace process {

ProcessGroup::ProcessGroup(platform::ProcessId group, GroupRegistry* registry)
    : group_(group), registry_(registry) {
    if (registry_ != nullptr) {
        registry_->group_started(group_);
    }
}

ProcessGroup::~ProcessGroup() {
    end();
}

// The leader has been reaped by now.
void ProcessGroup::end() {
    if (group_ <= 0) {
        return;
    }
    // The kill precedes the notice, so the group stays registered until then.
    members_.kill_leaderless();
    if (registry_ != nullptr) {
        registry_->group_ended(group_);
    }
    group_ = -1;
}

}  // namespace process
