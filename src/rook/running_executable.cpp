/*
 * Asks procfs for the program's path, turning a failed read into an absent result instead of an
 * exception.
 */
#include "rook/running_executable.hpp"

#include <system_error>

namespace rook {

std::optional<std::filesystem::path> running_executable() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return std::nullopt;
    }
    return path;
}

}  // namespace rook
