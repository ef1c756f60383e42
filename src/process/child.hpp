// A child started in a process group of its own, with an empty standard input (or
// one kept open, when asked) and its output and error going to pipes whose read ends
// the owner keeps, plus a watch that tells when the child ends.
// Releasing an owner whose child was not reaped kills the group and reaps the child,
// so no path leaves the child behind.
#pragma once

#include <optional>

#include "platform/child_exit.hpp"
#include "platform/child_handle.hpp"
#include "platform/native.hpp"
#include "platform/pipe_end.hpp"
#include "platform/process_group.hpp"
#include "platform/spawn.hpp"
#include "process/process.hpp"

namespace process::detail {

class Child {
public:
    static platform::SystemResult<Child> spawn(const Command& command);

    Child(Child&& other) noexcept;
    Child& operator=(Child&&) = delete;
    ~Child();

    const platform::PipeEnd& output() const { return output_; }
    const platform::PipeEnd& error() const { return error_; }
    // Tells when the child has ended; only until it is reaped.
    const platform::ChildExit& exit() const { return *exit_; }
    // The child's id, which is also its group's; -1 once reaped.
    platform::ProcessId pid() const { return child_ ? child_.pid() : -1; }
    // Read before the reaping: the signal that ended the child (see
    // platform/child_control.hpp).
    std::optional<int> ending_signal() const;
    // Whether something still reads the standard input that the command kept open;
    // false when it was not kept open.
    bool input_still_open() const { return input_.reader_stays(); }

    // Kills the whole group. While the child is not reaped its id, and so the
    // group's, cannot be reused; a group already gone is no error.
    void kill_group() const;
    // Hands the group over to an owner that outlives the reaping
    // (process/process_group.hpp); the child's group is not killed here from then on.
    platform::ChildGroup take_group() { return std::move(group_); }

    // Waits for the child to end: its exit code, or -1 when it was ended by a signal.
    // The watch on its end is released first, as it must be before the reaping.
    int reap();

private:
    Child(platform::Spawned started, platform::ChildExit exit)
        : child_(std::move(started.child)),
          group_(std::move(started.group)),
          input_(std::move(started.input)),
          output_(std::move(started.output)),
          error_(std::move(started.error)),
          exit_(std::move(exit)) {}

    platform::ChildHandle child_;
    platform::ChildGroup group_;
    platform::PipeEnd input_;  // the write end, when kept open
    platform::PipeEnd output_;
    platform::PipeEnd error_;
    std::optional<platform::ChildExit> exit_;
};

}  // namespace process::detail
