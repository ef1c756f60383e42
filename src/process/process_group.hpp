// The process groups a run starts: who learns of them, and the owner of what a child
// left running in its group.
#pragma once

#include <utility>

#include "platform/native.hpp"
#include "platform/process_group.hpp"

namespace process {

// Learns of each process group a run starts, and of its end, so that something that
// outlives this process can end the groups still running when it dies. A group is
// named by its leader's id, the run's child. Called from any thread.
class GroupRegistry {
public:
    virtual ~GroupRegistry() = default;
    virtual void group_started(platform::ProcessId group) = 0;
    virtual void group_ended(platform::ProcessId group) = 0;
};

// What a run's child may have left running in its process group (a helper that did
// not detach, say). Released, it kills what is left of that group, unless the
// leader's id has been taken by a new process (platform/process_group.hpp).
class ProcessGroup {
public:
    ProcessGroup(platform::ProcessId group, GroupRegistry* registry);
    ProcessGroup(const ProcessGroup&) = delete;
    ProcessGroup& operator=(const ProcessGroup&) = delete;
    ~ProcessGroup();

    platform::ProcessId id() const { return group_; }
    // Takes over the group from the child's owner once the leader is reaped; before
    // that, ending the group is that owner's part.
    void take_over(platform::ChildGroup members) { members_ = std::move(members); }
    // Ends the group now; later calls do nothing.
    void end();

private:
    platform::ProcessId group_;
    platform::ChildGroup members_;
    GroupRegistry* registry_;
};

}  // namespace process
