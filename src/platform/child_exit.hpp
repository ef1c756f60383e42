// Tells when a child of this process ends, without reaping it: the child's pid stays
// reserved (and its exit status kept) until its owner reaps it. The readiness handle
// is polled beside the child's output; it becomes readable once the child has ended
// and stays so.
//
// Lifecycle: the owner of the child releases this object before it reaps the child,
// and only once the child has ended or is sure to end (killed): releasing it may wait
// for that end. Nothing else may reap the child while this object lives.
//
// Back ends: Linux watches a descriptor bound to the child. The portable one runs a
// thread that waits for the child's end without reaping it and then writes into a
// pipe whose read end is the readiness handle.
#pragma once

#include <sys/types.h>

#include <memory>

#include "platform/system_result.hpp"

namespace platform {

class ChildExit {
public:
    // The portable back end makes its pipe close-on-exec in a second step: a caller
    // that starts programs from other threads holds off those starts around this.
    static SystemResult<ChildExit> watch(pid_t child);

    ChildExit(ChildExit&&) noexcept;
    ChildExit& operator=(ChildExit&&) noexcept;
    ~ChildExit();

    // Pollable for reading (POLLIN): readable once the child has ended.
    int ready_fd() const;

private:
    // The back end's own state.
    class Watch;

    explicit ChildExit(std::unique_ptr<Watch> watch);

    std::unique_ptr<Watch> watch_;
};

}  // namespace platform
