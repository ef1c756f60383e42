// The kernel names the running program's file: /proc/self/exe.
#include <system_error>

#include "platform/executable_path.hpp"

namespace platform {

std::optional<std::filesystem::path> running_executable(std::string_view,
                                                        const std::optional<std::string>&) {
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return std::nullopt;
    }
    return path;
}

}  // namespace platform
