#include "process/child.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/descriptors.hpp"
#include "platform/spawn_actions.hpp"
#include "platform/spawn_lock.hpp"

namespace process::detail {

namespace {

struct Pipe {
    posix::UniqueFd read;
    posix::UniqueFd write;
};

struct ChildPipes {
    Pipe input;
    Pipe output;
    Pipe error;
};

bool holds_nul(const std::string& text) {
    return text.find('\0') != std::string::npos;
}

bool valid_command(const Command& command) {
    bool valid_env = std::all_of(command.env.begin(), command.env.end(), [](const auto& item) {
        return posix::valid_variable_name(item.first) && !holds_nul(item.second);
    });
    bool valid_unset =
        std::all_of(command.unset.begin(), command.unset.end(),
                    [](const auto& name) { return posix::valid_variable_name(name); });
    return valid_env && valid_unset && !holds_nul(command.program.native()) &&
           std::none_of(command.args.begin(), command.args.end(), holds_nul);
}

// A pipe end on 0, 1 or 2 (when this process runs with one of them closed) would be
// overwritten by the child's own dup2 onto that number, so it is moved above them.
int above_standard_streams(int fd) {
    if (fd > STDERR_FILENO) {
        return fd;
    }
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    int saved = errno;
    close(fd);
    errno = saved;
    return moved;
}

int open_pipe(Pipe& pipe) {
    platform::SystemResult<platform::Pipe> ends = platform::open_cloexec_pipe();
    if (!ends) {
        return ends.error().code.value();
    }
    pipe.read = posix::UniqueFd(above_standard_streams(ends->read.release()));
    pipe.write = posix::UniqueFd(above_standard_streams(ends->write.release()));
    return pipe.read && pipe.write ? 0 : errno;
}

int open_pipes(ChildPipes& pipes, bool input_kept_open) {
    // No spawn may run while a pipe end is not yet close-on-exec.
    std::unique_lock lock(platform::spawn_lock());
    int rc = open_pipe(pipes.input);
    if (rc == 0) {
        rc = open_pipe(pipes.output);
    }
    if (rc == 0) {
        rc = open_pipe(pipes.error);
    }
    if (rc == 0 && !input_kept_open) {
        // The child's standard input is empty: nothing will ever be written to it.
        pipes.input.write.reset();
    }
    for (const Pipe* pipe : {&pipes.output, &pipes.error}) {
        if (rc == 0 && fcntl(pipe->read.get(), F_SETFL, O_NONBLOCK) != 0) {
            rc = errno;
        }
    }
    return rc;
}

int error_number(const platform::SystemResult<void>& result) {
    return result ? 0 : result.error().code.value();
}

int plan_streams(posix::SpawnFileActions& actions, posix::SpawnAttributes& attributes,
                 const ChildPipes& pipes) {
    int rc = posix_spawn_file_actions_adddup2(actions.get(), pipes.input.read.get(), STDIN_FILENO);
    if (rc == 0) {
        rc = posix_spawn_file_actions_adddup2(actions.get(), pipes.output.write.get(),
                                              STDOUT_FILENO);
    }
    if (rc == 0) {
        rc =
            posix_spawn_file_actions_adddup2(actions.get(), pipes.error.write.get(), STDERR_FILENO);
    }
    if (rc == 0) {
        // Descriptors the caller's shell left open without close-on-exec stay here.
        rc = error_number(platform::close_inherited_descriptors(actions, attributes));
    }
    return rc;
}

// Own process group; no blocked signals and default dispositions, whatever the
// spawning thread had.
int plan_attributes(posix::SpawnAttributes& attributes) {
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    constexpr short flags = POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    int rc = posix_spawnattr_setflags(attributes.get(), flags);
    if (rc == 0) {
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

int spawn_process(pid_t& pid, const Command& command, const ChildPipes& pipes) {
    posix::SpawnFileActions actions;
    posix::SpawnAttributes attributes;
    int rc = plan_attributes(attributes);
    if (rc == 0) {
        rc = plan_streams(actions, attributes, pipes);
    }
    if (rc == 0 && command.working_directory) {
        rc = error_number(platform::change_directory(actions, *command.working_directory));
    }
    if (rc != 0) {
        return rc;
    }
    std::vector<std::string> argv_strings{command.program.string()};
    argv_strings.insert(argv_strings.end(), command.args.begin(), command.args.end());
    const posix::ExecBlock argv(std::move(argv_strings));
    const posix::ExecBlock envp(posix::environment_with(command.unset, command.env));
    std::shared_lock lock(platform::spawn_lock());
    return posix_spawn(&pid, command.program.c_str(), actions.get(), attributes.get(), argv.data(),
                       envp.data());
}

// Exclusive: a back end may need a moment before its descriptors are close-on-exec.
platform::SystemResult<platform::ChildExit> watch_exit(pid_t pid) {
    std::unique_lock lock(platform::spawn_lock());
    return platform::ChildExit::watch(pid);
}

}  // namespace

platform::SystemResult<Child> Child::spawn(const Command& command) {
    const auto refused = [&command](int error_number, std::string operation) {
        return platform::SystemError{std::error_code(error_number, std::system_category()),
                                     std::move(operation), command.program};
    };
    if (!valid_command(command)) {
        return refused(EINVAL, "start");
    }
    ChildPipes pipes;
    if (int rc = open_pipes(pipes, command.input_kept_open); rc != 0) {
        return refused(rc, "open the pipes for");
    }
    pid_t pid = -1;
    if (int rc = spawn_process(pid, command, pipes); rc != 0) {
        return refused(rc, "start");
    }
    Child child(pid, std::move(pipes.input.write), std::move(pipes.output.read),
                std::move(pipes.error.read));
    platform::SystemResult<platform::ChildExit> exit = watch_exit(pid);
    if (!exit) {
        return exit.error();
    }
    child.exit_.emplace(std::move(exit).value());
    return child;
}

Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      input_(std::move(other.input_)),
      output_(std::move(other.output_)),
      error_(std::move(other.error_)),
      exit_(std::move(other.exit_)) {}

// A pipe's write end reports an error (some systems: a hang-up) once no read end
// is left open anywhere. A process that another thread spawns meanwhile holds a copy
// of the read end until its exec closes it, so only a reader that stays counts.
bool Child::input_still_open() const {
    constexpr auto stays_for = std::chrono::milliseconds(250);
    constexpr auto between_looks = std::chrono::milliseconds(5);
    if (!input_) {
        return false;
    }
    const auto until = std::chrono::steady_clock::now() + stays_for;
    while (true) {
        pollfd writable{input_.get(), POLLOUT, 0};
        if (::poll(&writable, 1, 0) < 0 || (writable.revents & (POLLERR | POLLHUP)) != 0) {
            return false;
        }
        if (std::chrono::steady_clock::now() >= until) {
            return true;
        }
        std::this_thread::sleep_for(between_looks);
    }
}

Child::~Child() {
    if (pid_ > 0) {
        kill_group();
        reap();
    }
}

void Child::kill_group() const {
    if (pid_ > 0) {
        ::kill(-pid_, SIGKILL);
    }
}

int Child::reap() {
    if (pid_ <= 0) {
        return -1;
    }
    exit_.reset();
    int status = 0;
    pid_t waited = -1;
    do {
        waited = waitpid(pid_, &status, 0);
    } while (waited < 0 && errno == EINTR);
    pid_ = -1;
    return waited > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace process::detail
