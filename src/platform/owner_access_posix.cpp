// POSIX can open no directory its owner may not read, so the mode is changed by
// name: fchmodat with AT_SYMLINK_NOFOLLOW, which refuses a symbolic link with an
// error instead of following it. Around it the entry's identity is checked: it must
// be a directory before the change, and the directory opened after it (no-follow)
// must be that one, or the call fails with EBUSY.
//
// What remains, and the Linux back end does not have: if the name is swapped for a
// hard link to a file elsewhere between the check and the change, that file's mode
// is changed. To bound the harm the mode set is owner-only (rwx------), so such a
// file is never opened up to anyone but its owner; the directory itself is about to
// go, so its other bits do not matter. Only someone who may write to the directory
// that holds the entry can swap it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/owner_access_posix.hpp"

namespace platform {
namespace {

constexpr const char* owner_opening = "open a directory for its owner";

SystemError directory_refused(std::errc reason, const std::string& name) {
    return SystemError{std::make_error_code(reason), owner_opening, name};
}

bool same_file(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

}  // namespace

SystemResult<posix::UniqueFd> open_directory_with_owner_access(int parent,
                                                               const std::string& name) {
    struct stat before {};
    if (::fstatat(parent, name.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0) {
        return failed(owner_opening, name);
    }
    if (!S_ISDIR(before.st_mode)) {
        return directory_refused(std::errc::not_a_directory, name);
    }
    if (::fchmodat(parent, name.c_str(), S_IRWXU, AT_SYMLINK_NOFOLLOW) != 0) {
        // Swapped for a symbolic link after the check: refused, never followed.
        return errno == EOPNOTSUPP || errno == ELOOP
                   ? directory_refused(std::errc::device_or_resource_busy, name)
                   : failed(owner_opening, name);
    }
    posix::UniqueFd opened(
        ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!opened) {
        return failed(owner_opening, name);
    }
    struct stat after {};
    if (::fstat(opened.get(), &after) != 0) {
        return failed(owner_opening, name);
    }
    if (!same_file(before, after)) {
        return directory_refused(std::errc::device_or_resource_busy, name);
    }
    return opened;
}

}  // namespace platform
