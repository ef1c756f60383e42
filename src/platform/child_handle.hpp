// Sole owner of this process's hold on a child it started (spawn.hpp) and has not
// reaped yet (child_control.hpp): the child's id and, on Windows, the process handle
// the start gave, which is what keeps the id from passing to another process there
// (on POSIX systems an unreaped child keeps its id by itself). Reaping empties it.
// Released unreaped, it lets go of the child without ending it; a POSIX child then
// stays unreaped until this process ends.
#pragma once

#include <memory>

#include "platform/native.hpp"

namespace platform {

class ChildHandle {
public:
    // The back end's hold on the child.
    class Owned;

    ChildHandle();
    ChildHandle(ProcessId pid, std::unique_ptr<Owned> owned);
    ChildHandle(ChildHandle&&) noexcept;
    ChildHandle& operator=(ChildHandle&&) noexcept;
    ~ChildHandle();

    // Whether it holds a child.
    explicit operator bool() const { return held_; }
    // Meaningful only while it holds a child.
    ProcessId pid() const { return pid_; }
    // The process handle on Windows; no_handle on POSIX systems and when empty.
    NativeHandle native() const;
    // Lets go of the child, as releasing does.
    void reset();

private:
    ProcessId pid_{};
    bool held_ = false;
    std::unique_ptr<Owned> owned_;
};

}  // namespace platform
