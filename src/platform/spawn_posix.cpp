// One posix_spawn, planned from the request: the standard streams first, then the
// closing of every other inherited descriptor (spawn_actions.hpp, whose back end
// differs per system), then the working directory. The spawn itself holds the spawn
// lock shared, so that no descriptor another thread has open for writing, or has yet
// to mark close-on-exec, goes along.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/child_handle_posix.hpp"
#include "platform/descriptors.hpp"
#include "platform/pipe_end_posix.hpp"
#include "platform/process_group_posix.hpp"
#include "platform/spawn.hpp"
#include "posix/spawn_actions.hpp"
#include "platform/spawn_lock.hpp"
#include "posix/posix.hpp"

namespace platform {
namespace {

constexpr const char* null_device = "/dev/null";

// The ends of one piped stream: the child's is duplicated onto its standard stream,
// this process keeps the other.
struct StreamPipe {
    // Empty, like the other end, unless the stream is piped. It has to stay open until the spawn
    // is over, because the plan refers to it by number only.
    posix::UniqueFd child_end;
    posix::UniqueFd own_end;
};

struct StreamPipes {
    StreamPipe input;
    StreamPipe output;
    StreamPipe error;
};

// Turns a result into the convention of the posix_spawn calls, 0 for success and otherwise the
// error number, so that both kinds of step can share one chain of `rc` checks.
int error_number(const SystemResult<void>& result) {
    return result ? 0 : result.error().code.value();
}

// A pipe end on 0, 1 or 2 (when this process runs with one of them closed) would be
// overwritten by the child's own dup2 onto that number, so it is moved above them.
posix::UniqueFd above_standard_streams(posix::UniqueFd fd) {
    if (fd.get() > STDERR_FILENO) {
        return fd;
    }
    // Picks the lowest free number from 3 up and keeps close-on-exec set: a pipe end on 1, with 0
    // to 4 in use, moves to 5. The old descriptor is closed when the parameter `fd` goes away.
    return posix::UniqueFd(::fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
}

// Fills `pipe` for a piped stream and leaves it empty for the others. `child_reads` gives the
// direction: for input the child gets the read end and this process keeps the write end, for
// output and error the reverse.
int open_stream_pipe(StreamSource source, bool child_reads, StreamPipe& pipe) {
    if (source != StreamSource::piped) {
        return 0;
    }
    SystemResult<Pipe> ends = open_cloexec_pipe();
    if (!ends) {
        return ends.error().code.value();
    }
    posix::UniqueFd read = above_standard_streams(std::move(ends->read));
    posix::UniqueFd write = above_standard_streams(std::move(ends->write));
    if (!read || !write) {
        return errno;
    }
    pipe.child_end = std::move(child_reads ? read : write);
    pipe.own_end = std::move(child_reads ? write : read);
    return 0;
}

// Stops at the first failure; the pipes opened before it stay with the caller's `pipes`, which
// closes them.
int open_stream_pipes(const SpawnRequest& request, StreamPipes& pipes) {
    int rc = open_stream_pipe(request.input, true, pipes.input);
    if (rc == 0) {
        rc = open_stream_pipe(request.output, false, pipes.output);
    }
    if (rc == 0) {
        rc = open_stream_pipe(request.error, false, pipes.error);
    }
    return rc;
}

// Adds at most one action, run later in the child. An inherited stream needs none, since the child
// starts with a copy of this process's descriptor.
int plan_stream(posix::SpawnFileActions& actions, StreamSource source, const StreamPipe& pipe,
                int stream) {
    switch (source) {
        case StreamSource::inherited:
            return 0;
        case StreamSource::null:
            return posix_spawn_file_actions_addopen(
                actions.get(), stream, null_device, stream == STDIN_FILENO ? O_RDONLY : O_WRONLY,
                0);
        case StreamSource::piped:
            // The duplicate does not carry close-on-exec, so it survives the exec while the pipe
            // end it came from does not.
            return posix_spawn_file_actions_adddup2(actions.get(), pipe.child_end.get(), stream);
    }
    return EINVAL;
}

// The actions run in the order they are added. The closing must come last here: the pipe ends lie
// above standard error, so closing them earlier would leave the dup2 actions nothing to duplicate.
int plan_streams(posix::SpawnFileActions& actions, posix::SpawnAttributes& attributes,
                 const SpawnRequest& request, const StreamPipes& pipes) {
    int rc = plan_stream(actions, request.input, pipes.input, STDIN_FILENO);
    if (rc == 0) {
        rc = plan_stream(actions, request.output, pipes.output, STDOUT_FILENO);
    }
    if (rc == 0) {
        rc = plan_stream(actions, request.error, pipes.error, STDERR_FILENO);
    }
    if (rc == 0) {
        // Descriptors the caller's shell left open without close-on-exec stay here.
        rc = error_number(close_inherited_descriptors(actions, attributes));
    }
    return rc;
}

short grouping_flags(Grouping grouping) {
    switch (grouping) {
        case Grouping::same_group:
            return 0;
        case Grouping::own_group:
            return POSIX_SPAWN_SETPGROUP;
        case Grouping::new_session:
            // A session leader also leads a process group numbered by its own pid, so no group has
            // to be set for it.
            return POSIX_SPAWN_SETSID;
    }
    return 0;
}

// No blocked signals and default dispositions, whatever the spawning thread had.
int plan_attributes(posix::SpawnAttributes& attributes, Grouping grouping) {
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    // An attribute takes effect only if its flag is set here; the mask and default set filled in
    // below would otherwise be ignored.
    const auto flags =
        static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | grouping_flags(grouping));
    int rc = posix_spawnattr_setflags(attributes.get(), flags);
    if (rc == 0 && grouping == Grouping::own_group) {
        // Group 0 stands for the child's own pid, which is why spawn() can later hold the group
        // under that number.
        rc = posix_spawnattr_setpgroup(attributes.get(), 0);
    }
    if (rc == 0) {
        rc = posix_spawnattr_setsigmask(attributes.get(), &none);
    }
    if (rc == 0) {
        rc = posix_spawnattr_setsigdefault(attributes.get(), &all);
    }
    return rc;
}

bool holds_nul(const std::string& text) {
    return text.find('\0') != std::string::npos;
}

// These strings reach the child as C strings, which end at the first NUL: an argument "a\0b" would
// silently arrive as "a".
bool valid_request(const SpawnRequest& request) {
    const auto& environment = request.environment;
    return !holds_nul(request.program.native()) &&
           std::none_of(request.arguments.begin(), request.arguments.end(), holds_nul) &&
           (!environment || std::none_of(environment->begin(), environment->end(), holds_nul));
}

// Returns 0 or an error number; `pid` is meaningful only after 0.
int spawn_planned(pid_t& pid, const SpawnRequest& request, const StreamPipes& pipes) {
    posix::SpawnFileActions actions;
    posix::SpawnAttributes attributes;
    // Goes before the streams, because it sets the flags outright, while
    // close_inherited_descriptors may add its own to those already there. The other way round,
    // that addition would be lost.
    int rc = plan_attributes(attributes, request.grouping);
    if (rc == 0) {
        rc = plan_streams(actions, attributes, request, pipes);
    }
    if (rc == 0 && request.working_directory) {
        rc = error_number(change_directory(actions, *request.working_directory));
    }
    if (rc != 0) {
        return rc;
    }
    // Program "/bin/ls" with the argument "-l" gives the argument vector "/bin/ls", "-l".
    std::vector<std::string> argv_strings{request.program.string()};
    argv_strings.insert(argv_strings.end(), request.arguments.begin(), request.arguments.end());
    const posix::ExecBlock argv(std::move(argv_strings));
    const posix::ExecBlock envp(request.environment ? *request.environment
                                                    : posix::environment_with({}));
    // Taken only once the plan and both blocks are ready, so a thread that wants the lock
    // exclusively waits for the spawn call alone.
    std::shared_lock lock(spawn_lock());
    return posix_spawn(&pid, request.program.c_str(), actions.get(), attributes.get(),
                       argv.data(), envp.data());
}

}  // namespace

SystemResult<Spawned> spawn(const SpawnRequest& request) {
    const auto refused = [&request](int error_number, std::string operation) {
        return SystemError{std::error_code(error_number, std::system_category()),
                           std::move(operation), request.program};
    };
    if (!valid_request(request)) {
        return refused(EINVAL, "start");
    }
    // Owns all pipe ends until the return. The child's ends are never moved out, so they close
    // here on success too; a write end left open in this process would keep the reader of the
    // output from ever seeing its end.
    StreamPipes pipes;
    if (int rc = open_stream_pipes(request, pipes); rc != 0) {
        return refused(rc, "open the pipes for");
    }
    pid_t pid = -1;
    if (int rc = spawn_planned(pid, request, pipes); rc != 0) {
        return refused(rc, "start");
    }
    // Both other groupings make the child the leader of a group whose number is its pid.
    ChildGroup group = request.grouping == Grouping::same_group ? ChildGroup() : held_group(pid);
    return Spawned{held_child(pid), std::move(group), owned_pipe_end(std::move(pipes.input.own_end)),
                   owned_pipe_end(std::move(pipes.output.own_end)),
                   owned_pipe_end(std::move(pipes.error.own_end))};
}

}  // namespace platform
