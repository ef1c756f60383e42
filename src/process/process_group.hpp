// The process groups a run starts: who learns of them, and the owner of what a child
// left running in its group.
#pragma once

#include <sys/types.h>

namespace process {

// Learns of each process group a run starts, and of its end, so that something that
// outlives this process can end the groups still running when it dies. Called from
// any thread.
class GroupRegistry {
public:
    virtual ~GroupRegistry() = default;
    virtual void group_started(pid_t group) = 0;
    virtual void group_ended(pid_t group) = 0;
};

// What a run's child may have left running in its process group (a helper that did
// not detach, say). Released, it ends that group with SIGKILL. The group's number
// cannot be taken by a new group while a member lives; a process that now holds the
// leader's id shows the group is empty and its number reused, and is left alone.
class ProcessGroup {
public:
    ProcessGroup(pid_t group, GroupRegistry* registry);
    ProcessGroup(const ProcessGroup&) = delete;
    ProcessGroup& operator=(const ProcessGroup&) = delete;
    ~ProcessGroup();

    pid_t id() const { return group_; }
    // Ends the group now; later calls do nothing.
    void end();

private:
    pid_t group_;
    GroupRegistry* registry_;
};

}  // namespace process
