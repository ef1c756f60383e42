// Starting a program: the one way this program starts another. The request says
// everything the child gets; nothing else is handed down: no handle beyond the three
// standard streams, every signal at its default disposition and none blocked,
// whatever this process or the calling thread has set. Starting is safe from any
// thread: the back end keeps handles that other threads are opening at the moment
// from leaking into the child (see spawn_lock.hpp on POSIX systems).
// Errors: the start fails as a whole, naming the program: "open the pipes for" when
// a pipe could not be made, "start" for anything else (no such program, a working
// directory that cannot be entered, a NUL byte in a string).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/child_handle.hpp"
#include "platform/pipe_end.hpp"
#include "platform/process_group.hpp"
#include "platform/system_result.hpp"

namespace platform {

// What a standard stream of the child is: this process's own, the null device, or a
// new pipe whose other end this process keeps.
enum class StreamSource { inherited, null, piped };

// Where the child runs: in this process's group, leading a process group of its own
// (which can then be ended as a whole), or leading a new session, apart from this
// process's terminal and its signals.
enum class Grouping { same_group, own_group, new_session };

struct SpawnRequest {
    std::filesystem::path program;  // run as named, not looked up in PATH
    std::vector<std::string> arguments;  // after the program's name, which comes first
    // Complete NAME=VALUE entries; this process's own environment when absent.
    std::optional<std::vector<std::string>> environment;
    // This process's working directory when absent.
    std::optional<std::filesystem::path> working_directory;
    StreamSource input = StreamSource::inherited;
    StreamSource output = StreamSource::inherited;
    StreamSource error = StreamSource::inherited;
    Grouping grouping = Grouping::same_group;
    // With same_group: the child, and what it starts, ends when this process does,
    // however that ends, for as long as the Spawned's group is held. On Windows, where
    // a process is ended outright and cannot pass its end on, that is a kill-on-close
    // job around the child, given as its group; POSIX systems need nothing more, a
    // request to end being a signal that this process can catch and pass on.
    bool ends_with_this_process = false;
};

// The started child, not yet reaped (child_control.hpp), the group it leads (empty
// for Grouping::same_group, but for the job ends_with_this_process gives on
// Windows), and this process's ends of the piped streams: the write
// end of its input, the read ends of its output and error; each empty unless that
// stream is piped.
struct Spawned {
    ChildHandle child;
    ChildGroup group;
    PipeEnd input;
    PipeEnd output;
    PipeEnd error;
};

SystemResult<Spawned> spawn(const SpawnRequest& request);

}  // namespace platform
