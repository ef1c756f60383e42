// What the system tells about another process, read without disturbing it. Each
// answer may be unknown: callers that would act on a process treat unknown as "not
// the one meant".
//
// Back ends: each says where it learns them. The portable one asks ps(1), started
// directly (no shell) with a fixed argument vector and environment and a bounded wait;
// ps shows the argument vector as words joined by spaces, so an argument that itself
// holds a space reads as several.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/native.hpp"

namespace platform {

// True when the process has ended but was not yet reaped; false when it has not,
// and absent when that cannot be learnt (also when there is no such process).
std::optional<bool> is_zombie(ProcessId pid);

// True while the process is stopped by a signal (SIGSTOP and the like) or a tracer;
// absent when that cannot be learnt (also when there is no such process).
std::optional<bool> is_stopped(ProcessId pid);

// Its argument vector; absent when unknown.
std::optional<std::vector<std::string>> command_line(ProcessId pid);

// The process that is its parent now (after an adoption, the one that adopted it);
// absent when unknown. Where nothing adopts (Windows), one whose parent has ended has
// none, 0, even once another process holds that parent's id.
std::optional<ProcessId> parent_of(ProcessId pid);

// The processor time it has used so far, user and system together; absent when
// unknown. As fine as the system tells it: a clock tick on Linux, a second where ps
// shows no finer.
std::optional<std::chrono::milliseconds> cpu_time(ProcessId pid);

// How many times it has given up the processor of its own accord (to sleep or wait)
// so far, unlike being preempted; absent when unknown. Where a process has several
// threads, this may count only its first.
std::optional<std::uint64_t> voluntary_waits(ProcessId pid);

// A process the system shows, with the process that is its parent now.
struct ProcessEntry {
    ProcessId pid;
    ProcessId parent;
};

// Every process the system shows now; absent when that cannot be learnt.
std::optional<std::vector<ProcessEntry>> all_processes();

// The running processes whose environment holds `text`, in a name or a value; absent
// when that cannot be learnt. Unreaped ones are left out (they have no environment
// left), and so are those whose environment this one may not read. Where the system
// shows the environment only after the argument vector (ps), an argument holding
// `text` counts too.
std::optional<std::vector<ProcessId>> processes_whose_environment_holds(std::string_view text);

}  // namespace platform
