// Tells when a child of this process ends, without reaping it: the child's pid stays
// reserved (and its exit status kept) until its owner reaps it. The readiness handle
// is waited on beside the child's output (platform/capture.hpp); it becomes ready once
// the child has ended and stays so.
//
// Lifecycle: the owner of the child releases this object before it reaps the child,
// and only once the child has ended or is sure to end (killed): releasing it may wait
// for that end. Nothing else may reap the child while this object lives.
//
// Back ends: Linux watches a descriptor bound to the child. The portable one runs a
// thread that waits for the child's end without reaping it and then writes into a
// pipe whose read end is the readiness handle. Windows waits on a copy of the
// process handle itself.
#pragma once

#include <memory>

#include "platform/child_handle.hpp"
#include "platform/native.hpp"
#include "platform/system_result.hpp"

namespace platform {

class ChildExit {
public:
    // Safe beside starts from other threads: the portable back end holds them off
    // while its pipe is not yet close-on-exec.
    static SystemResult<ChildExit> watch(const ChildHandle& child);

    ChildExit(ChildExit&&) noexcept;
    ChildExit& operator=(ChildExit&&) noexcept;
    ~ChildExit();

    // For the back ends' wait loops: ready once the child has ended.
    NativeHandle ready_handle() const;

private:
    // The back end's own state.
    class Watch;

    explicit ChildExit(std::unique_ptr<Watch> watch);

    std::unique_ptr<Watch> watch_;
};

}  // namespace platform
