/*
 * Asks the kernel by path, following links, so an answer describes the file only at the moment of
 * the call.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_checks.hpp"

namespace platform {

SystemResult<void> check_may_execute(const std::filesystem::path& path) {
    if (::access(path.c_str(), X_OK) != 0) {
        return failed("execute", path);
    }
    return {};
}

SystemResult<Ownership> ownership_of(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return failed("examine", path);
    }
    // Only the mode bits count here: 0666 has S_IWOTH set, 0664 does not.
    return Ownership{status.st_uid == ::geteuid(), status.st_uid == 0,
                     "uid " + std::to_string(status.st_uid), (status.st_mode & S_IWOTH) != 0};
}

}  // namespace platform
