// Descriptor-table operations that systems offer in different shapes.
#pragma once

#include "posix/posix.hpp"
#include "platform/system_result.hpp"

namespace platform {

// The two ends of a pipe, each close-on-exec.
struct Pipe {
    posix::UniqueFd read;
    posix::UniqueFd write;
};

// A new pipe whose ends no program started later inherits. A back end that creates
// the ends before it marks them holds the spawn lock (spawn_lock.hpp) exclusively
// meanwhile, so no caller may hold it around this call.
SystemResult<Pipe> open_cloexec_pipe();

// Closes every descriptor from `first` upwards, ignoring failures. Async-signal-
// safe, for a forked child that has not yet exec'd or that runs on without exec.
void close_descriptors_from(int first) noexcept;

}  // namespace platform
