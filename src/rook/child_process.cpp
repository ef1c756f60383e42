/*
 * Starts programs with posix_spawn in two ways. An owned child lives in pid_, where -1 means there
 * is nothing to kill or reap; waiting, moving and destruction all keep to that, so a child is not
 * reaped twice. A detached child is only reported by its process id. Both ways prepare the signal
 * state, the argument block and the environment block first, then spawn, and turn an error number
 * into a message naming the program.
 */
#include "rook/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include "platform/spawn_actions.hpp"
#include "posix/posix.hpp"
#include "rook/invocation.hpp"
#include "rook/printable.hpp"

namespace rook {
namespace {

namespace fs = std::filesystem;

// A normal exit gives its own code, so 3 stays 3; death by SIGTERM (15) gives 128 + 15 = 143.
int exit_code_of(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return 1;
}

Error spawn_error(const fs::path& program, int error_number) {
    return Error{"cannot start " + printable(program.string()) + ": " +
                 std::strerror(error_number)};
}

// Signals this process handles or blocks go back to their defaults in the child.
void reset_signal_state(posix::SpawnAttributes& attributes, short extra_flags) {
    // Ignored signals stay ignored across exec and the blocked mask is inherited, so both sets are
    // filled here. They take effect only through the two matching flags below.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGPIPE);
    sigset_t nothing_blocked;
    sigemptyset(&nothing_blocked);
    posix_spawnattr_setsigdefault(attributes.get(), &defaults);
    posix_spawnattr_setsigmask(attributes.get(), &nothing_blocked);
    posix_spawnattr_setflags(
        attributes.get(),
        static_cast<short>(POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | extra_flags));
}

std::vector<std::string> argv_for(const fs::path& program, const std::vector<std::string>& args) {
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

}  // namespace

Result<ChildProcess> ChildProcess::spawn(const fs::path& program,
                                         const std::vector<std::string>& args,
                                         const std::vector<std::string>& environment) {
    posix::SpawnAttributes attributes;
    reset_signal_state(attributes, 0);
    const posix::ExecBlock argv(argv_for(program, args));
    const posix::ExecBlock envp(environment);
    pid_t pid = -1;
    // posix_spawn returns the error number instead of setting errno, so status goes straight into
    // the message.
    const int status =
        posix_spawn(&pid, program.c_str(), nullptr, attributes.get(), argv.data(), envp.data());
    if (status != 0) {
        return spawn_error(program, status);
    }
    return ChildProcess(pid);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        // Swapping leaves this object's former child with `other`, whose destructor kills and
        // reaps it.
        std::swap(pid_, other.pid_);
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    // kill with -1 would signal every process this one may signal, so an empty owner must be
    // skipped.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

// Polled rather than blocking, so a request that lands just before a wait is not
// missed.
int ChildProcess::wait_forwarding_termination() {
    bool forwarded = false;
    int status = 0;
    while (true) {
        if (termination::requested() && !forwarded) {
            ::kill(pid_, SIGTERM);
            // SIGTERM goes out at most once per wait, not again in every 20 ms round.
            forwarded = true;
        }
        const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
        if (ended == pid_) {
            break;
        }
        if (ended < 0 && errno != EINTR) {
            // The child cannot be waited for, so ownership ends here and the destructor sends
            // nothing.
            pid_ = -1;
            return 1;
        }
        ::poll(nullptr, 0, 20);
    }
    // A reaped process id may be given to a new process; clearing it keeps the destructor from
    // killing that one.
    pid_ = -1;
    return exit_code_of(status);
}

Result<pid_t> spawn_detached(const fs::path& program, const std::vector<std::string>& args) {
    posix::SpawnAttributes attributes;
    reset_signal_state(attributes, POSIX_SPAWN_SETSID);
    posix::SpawnFileActions actions;
    posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (auto closing = platform::close_inherited_descriptors(actions, attributes); !closing) {
        return spawn_error(program, closing.error().code.value());
    }
    const posix::ExecBlock argv(argv_for(program, args));
    const posix::ExecBlock envp(posix::environment_with({}));
    pid_t pid = -1;
    const int status = posix_spawn(&pid, program.c_str(), actions.get(), attributes.get(),
                                   argv.data(), envp.data());
    if (status != 0) {
        return spawn_error(program, status);
    }
    return pid;
}

}  // namespace rook
