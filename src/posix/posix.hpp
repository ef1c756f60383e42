// The owners of POSIX resources and the blocks that spawn and exec calls take, each
// written once and shared by the process runner, the temporary-directory owner and
// the reference program. Owners release what they hold on destruction and never
// throw; the spawn objects are pinned (the C library may keep pointers into them).
// Nothing here keeps state between calls or changes this process's environment.
// Errors: whatever can fail here, and in the tempdir and process layers above,
// returns a platform::SystemResult (platform/system_result.hpp): the value, or the
// system's error code with the operation and the path or program it concerned.
#pragma once

#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/system_result.hpp"

namespace posix {

// errno of the call that just failed, as an error code.
inline std::error_code last_error() {
    return {errno, std::system_category()};
}

// Sole owner of a file descriptor: closes it on release; -1 means none.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

    // Closes the descriptor now; the close result, for callers that must know.
    // Never retried on EINTR: the descriptor is gone either way.
    int reset(int fd = -1) {
        int result = fd_ >= 0 ? ::close(fd_) : 0;
        fd_ = fd;
        return result;
    }

    // Hands the descriptor to another owner (fdopendir and the like).
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

// An object of the posix_spawn interface, initialised empty and destroyed on every
// path. Pinned: neither copied nor moved.
template <typename Object, int (*initialise)(Object*), int (*destroy)(Object*)>
class SpawnObject {
public:
    SpawnObject() { initialise(&object_); }
    SpawnObject(const SpawnObject&) = delete;
    SpawnObject& operator=(const SpawnObject&) = delete;
    ~SpawnObject() { destroy(&object_); }

    Object* get() { return &object_; }

private:
    Object object_{};
};

using SpawnAttributes =
    SpawnObject<posix_spawnattr_t, posix_spawnattr_init, posix_spawnattr_destroy>;
using SpawnFileActions = SpawnObject<posix_spawn_file_actions_t, posix_spawn_file_actions_init,
                                     posix_spawn_file_actions_destroy>;

// The null-terminated array of C strings that execve and posix_spawn take as argv
// or envp, owning copies of its strings.
class ExecBlock {
public:
    explicit ExecBlock(std::vector<std::string> strings);
    ExecBlock(const ExecBlock&) = delete;
    ExecBlock& operator=(const ExecBlock&) = delete;

    char* const* data() const { return pointers_.data(); }

private:
    std::vector<std::string> strings_;
    std::vector<char*> pointers_;
};

// Adds O_NONBLOCK to the flags of `fd`; false (errno set) when they cannot be changed.
bool set_non_blocking(int fd);

// Everything `fd` still has to give, read to its end (a signal does not cut it short);
// an error once more than `limit` bytes came, with `file_too_large`.
platform::SystemResult<std::string> read_to_end(int fd, std::size_t limit);

// Variables to add to an environment, or to replace in it; nothing is removed.
using EnvOverrides = std::vector<std::pair<std::string, std::string>>;

// NAME=VALUE `entries` with every variable that `overrides` names replaced: the
// untouched entries keep their order and the overrides follow them (a later
// override of the same name wins).
std::vector<std::string> overlay_environment(std::vector<std::string> entries,
                                             const EnvOverrides& overrides);

// This process's environment with `overrides` laid over it; the environment itself
// is only read.
std::vector<std::string> environment_with(const EnvOverrides& overrides);

// The same after first dropping every variable that `removed` names.
std::vector<std::string> environment_with(const std::vector<std::string>& removed,
                                          const EnvOverrides& overrides);

// False for a name that cannot be set: empty, or holding '=' or a NUL byte.
bool valid_variable_name(std::string_view name);

}  // namespace posix
