/*
 * Adds the others-write bit to a path's mode and keeps the bits already there, so 0644 becomes
 * 0646.
 */
#include <system_error>

#include "platform/everyone_write.hpp"

namespace platform {

SystemResult<void> let_everyone_write(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::permissions(path, std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::add, error);
    if (error) {
        return SystemError{error, "open to every user", path};
    }
    return {};
}

}  // namespace platform
