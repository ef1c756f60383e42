/*
 * Looks for a reason to refuse an executable: symbolic links are resolved first, then the real
 * file and the directory holding it get the same checks on owner and mode. The first reason found
 * is returned, or nullopt when none is.
 */
#include "rook/executable_trust.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

namespace rook {
namespace {

std::optional<std::string> why_unsafe(const std::filesystem::path& path, const char* what) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::string(what) + " cannot be examined";
    }
    if (status.st_uid != ::geteuid() && status.st_uid != 0) {
        return std::string(what) + " belongs to another user (uid " +
               std::to_string(status.st_uid) + ")";
    }
    if ((status.st_mode & S_IWOTH) != 0) {
        return std::string(what) + " is writable by every user";
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> why_untrusted(const std::filesystem::path& executable) {
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(executable, error);
    if (error) {
        return "it cannot be resolved";
    }
    if (std::optional<std::string> why = why_unsafe(real, "the file")) {
        return why;
    }
    // Write access to a directory can be enough to replace a file in it, whatever the file's own
    // mode.
    return why_unsafe(real.parent_path(), "its directory");
}

}  // namespace rook
