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

#include "rook/environment.hpp"
#include "rook/exec_block.hpp"
#include "rook/termination_signal.hpp"

namespace rook {
namespace {

namespace fs = std::filesystem;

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
    return Error{"cannot start " + program.string() + ": " + std::strerror(error_number)};
}

// Owners of the posix_spawn attribute objects, destroyed on every path.
struct SpawnAttributes {
    posix_spawnattr_t value{};
    SpawnAttributes() { posix_spawnattr_init(&value); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&value); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

struct SpawnFileActions {
    posix_spawn_file_actions_t value{};
    SpawnFileActions() { posix_spawn_file_actions_init(&value); }
    ~SpawnFileActions() { posix_spawn_file_actions_destroy(&value); }
    SpawnFileActions(const SpawnFileActions&) = delete;
    SpawnFileActions& operator=(const SpawnFileActions&) = delete;
};

// Signals this process handles or blocks go back to their defaults in the child.
void reset_signal_state(SpawnAttributes& attributes, short extra_flags) {
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGPIPE);
    sigset_t nothing_blocked;
    sigemptyset(&nothing_blocked);
    posix_spawnattr_setsigdefault(&attributes.value, &defaults);
    posix_spawnattr_setsigmask(&attributes.value, &nothing_blocked);
    posix_spawnattr_setflags(
        &attributes.value,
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
    SpawnAttributes attributes;
    reset_signal_state(attributes, 0);
    const ExecBlock argv(argv_for(program, args));
    const ExecBlock envp(environment);
    pid_t pid = -1;
    const int status =
        posix_spawn(&pid, program.c_str(), nullptr, &attributes.value, argv.data(), envp.data());
    if (status != 0) {
        return spawn_error(program, status);
    }
    return ChildProcess(pid);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        std::swap(pid_, other.pid_);
    }
    return *this;
}

ChildProcess::~ChildProcess() {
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
            forwarded = true;
        }
        const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
        if (ended == pid_) {
            break;
        }
        if (ended < 0 && errno != EINTR) {
            pid_ = -1;
            return 1;
        }
        ::poll(nullptr, 0, 20);
    }
    pid_ = -1;
    return exit_code_of(status);
}

Result<pid_t> spawn_detached(const fs::path& program, const std::vector<std::string>& args) {
    SpawnAttributes attributes;
    reset_signal_state(attributes, POSIX_SPAWN_SETSID);
    SpawnFileActions actions;
    posix_spawn_file_actions_addopen(&actions.value, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions.value, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions.value, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions.value, STDERR_FILENO + 1);
    const ExecBlock argv(argv_for(program, args));
    const ExecBlock envp(environment_entries());
    pid_t pid = -1;
    const int status = posix_spawn(&pid, program.c_str(), &actions.value, &attributes.value,
                                   argv.data(), envp.data());
    if (status != 0) {
        return spawn_error(program, status);
    }
    return pid;
}

}  // namespace rook
