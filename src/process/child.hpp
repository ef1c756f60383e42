// A child started with posix_spawn in a process group of its own, with an empty
// standard input (or one kept open, when asked) and its output and error going to
// pipes whose read ends (non-blocking) the owner keeps, plus a handle that becomes
// readable when the child ends.
// Releasing an owner whose child was not reaped kills the group and reaps the child,
// so no path leaves the child behind.
#pragma once

#include <sys/types.h>

#include <optional>
#include <utility>

#include "platform/child_exit.hpp"
#include "posix/posix.hpp"
#include "process/process.hpp"

namespace process::detail {

class Child {
public:
    static platform::SystemResult<Child> spawn(const Command& command);

    Child(Child&& other) noexcept;
    Child& operator=(Child&&) = delete;
    ~Child();

    int output_fd() const { return output_.get(); }
    int error_fd() const { return error_.get(); }
    // Readable once the child has ended; -1 once reaped.
    int exit_fd() const { return exit_ ? exit_->ready_fd() : -1; }
    // The child's id, which is also its group's; -1 once reaped.
    pid_t pid() const { return pid_; }
    // Whether something still reads the standard input that the command kept open;
    // false when it was not kept open.
    bool input_still_open() const;

    // SIGKILL to the whole group. While the child is not reaped its id, and so the
    // group's, cannot be reused; a group already gone is no error.
    void kill_group() const;

    // Waits for the child to end: its exit code, or -1 when it was ended by a signal.
    // The watch on its end is released first, as it must be before the reaping.
    int reap();

private:
    Child(pid_t pid, posix::UniqueFd input, posix::UniqueFd output, posix::UniqueFd error)
        : pid_(pid),
          input_(std::move(input)),
          output_(std::move(output)),
          error_(std::move(error)) {}

    pid_t pid_;
    posix::UniqueFd input_;  // the write end, when kept open
    posix::UniqueFd output_;
    posix::UniqueFd error_;
    std::optional<platform::ChildExit> exit_;
};

}  // namespace process::detail
