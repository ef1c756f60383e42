// The entry is opened as a bare path (O_PATH, no-follow), which needs no
// permission on it, and everything after goes through that descriptor: the mode is
// changed through its /proc/self/fd entry (fchmod refuses O_PATH descriptors), which
// names exactly the inode it holds, never whatever the name points at by now, and
// the directory is opened relative to it. Nothing can be swapped in between.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/owner_access_posix.hpp"

namespace platform {
namespace {

constexpr const char* operation = "open a directory for its owner";

SystemError refused(std::errc reason, const std::string& name) {
    return SystemError{std::make_error_code(reason), operation, name};
}

}  // namespace

SystemResult<posix::UniqueFd> open_directory_with_owner_access(int parent,
                                                               const std::string& name) {
    posix::UniqueFd bare(
        ::openat(parent, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!bare) {
        // A symbolic link opened with O_NOFOLLOW | O_DIRECTORY reports ENOTDIR or ELOOP.
        return errno == ELOOP ? refused(std::errc::not_a_directory, name) : failed(operation, name);
    }
    struct stat info {};
    if (::fstat(bare.get(), &info) != 0) {
        return failed(operation, name);
    }
    if (!S_ISDIR(info.st_mode)) {
        return refused(std::errc::not_a_directory, name);
    }
    const std::string self = "/proc/self/fd/" + std::to_string(bare.get());
    if (::chmod(self.c_str(), (info.st_mode & 07777) | S_IRWXU) != 0) {
        return failed(operation, name);
    }
    posix::UniqueFd opened(::openat(bare.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!opened) {
        return failed(operation, name);
    }
    return opened;
}

}  // namespace platform
