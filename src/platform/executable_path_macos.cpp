// Built by no configuration yet: the back end for macOS.
#include <mach-o/dyld.h>

#include <cstdint>
#include <system_error>
#include <vector>

#include "platform/executable_path.hpp"

namespace platform {

std::optional<std::filesystem::path> running_executable(std::string_view,
                                                        const std::optional<std::string>&) {
    std::uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    std::vector<char> buffer(size + 1, '\0');
    if (_NSGetExecutablePath(buffer.data(), &size) != 0) {
        return std::nullopt;
    }
    // The path the program was started by, which may run through links.
    std::error_code error;
    std::filesystem::path real = std::filesystem::canonical(buffer.data(), error);
    if (error) {
        return std::nullopt;
    }
    return real;
}

}  // namespace platform
