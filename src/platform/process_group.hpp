// The group of processes a child started with Grouping::own_group or new_session
// (spawn.hpp) leads: the child and every process it starts that stays in it. The
// group can be ended as a whole, which a child's own helpers cannot escape by being
// orphaned.
//
// Back ends: on POSIX systems it is the process group whose id is its leader's, and
// SIGKILL to the negative id ends it; releasing the owner leaves it as it is. On
// Windows it is a job object the child was put in before it ran (so whatever it
// starts is in it too), ended by TerminateJobObject; the job of an own_group child
// ends with its owner (kill-on-close), as it would if this process died, while a
// new_session child's is let go.
#pragma once

#include <memory>

#include "platform/native.hpp"

namespace platform {

class ChildGroup {
public:
    // The back end's hold on the group.
    class Owned;

    ChildGroup();
    ChildGroup(ProcessId leader, std::unique_ptr<Owned> owned);
    ChildGroup(ChildGroup&&) noexcept;
    ChildGroup& operator=(ChildGroup&&) noexcept;
    ~ChildGroup();

    // Whether it holds a group.
    explicit operator bool() const { return held_; }
    // The id of the child that leads it; meaningful only while it holds a group.
    ProcessId leader() const { return leader_; }

    // Ends every process in the group at once, while its leader is not reaped yet
    // (so that on POSIX systems the group's id cannot have been reused); a group
    // already gone is no error.
    void kill() const;

    // Ends what is left of the group once its leader has been reaped. On POSIX
    // systems the group's number cannot be taken by a new group while a member
    // lives, and a live process that now holds the leader's id shows the group is
    // empty and its number reused, so then nothing is done.
    void kill_leaderless() const;

private:
    ProcessId leader_{};
    bool held_ = false;
    std::unique_ptr<Owned> owned_;
};

}  // namespace platform
