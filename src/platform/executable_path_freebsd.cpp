// Built by no configuration yet: the back end for FreeBSD.
#include <sys/types.h>
#include <sys/sysctl.h>
#include <unistd.h>

#include <array>
#include <climits>

#include "platform/executable_path.hpp"

namespace platform {

// Asks the kernel for the path, so both the program name and the search path go unused.
std::optional<std::filesystem::path> running_executable(std::string_view,
                                                        const std::optional<std::string>&) {
    // The final -1 stands for the calling process.
    std::array<int, 4> name{CTL_KERN, KERN_PROC, KERN_PROC_PATHNAME, -1};
    std::array<char, PATH_MAX> buffer{};
    std::size_t size = buffer.size();
    // An empty answer counts as failure too, so no caller receives an empty path.
    if (::sysctl(name.data(), name.size(), buffer.data(), &size, nullptr, 0) != 0 || size == 0) {
        return std::nullopt;
    }
    return std::filesystem::path(buffer.data());
}

}  // namespace platform
