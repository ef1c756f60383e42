/*
 * Makes directories only their owner can enter and picks the folder for temporary files. A
 * directory with a given name gets its mode twice, from mkdir and then through a descriptor opened
 * on it, while a unique one leaves both the name and the owner-only mode to mkdtemp.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "platform/private_directory.hpp"
#include "posix/posix.hpp"

namespace platform {
namespace {

constexpr mode_t private_directory_mode = 0700;

}  // namespace

SystemResult<void> create_private_directory(const std::filesystem::path& path) {
    if (::mkdir(path.c_str(), private_directory_mode) != 0) {
        return failed("create", path);
    }
    // The umask may have taken bits away that the owner needs.
    const posix::UniqueFd created(
        ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!created || ::fchmod(created.get(), private_directory_mode) != 0) {
        return failed("create", path);
    }
    return {};
}

SystemResult<std::filesystem::path> create_unique_private_directory(
    const std::filesystem::path& base, std::string_view prefix) {
    // mkdtemp replaces the six trailing X in place, so the pattern is a writable string that
    // afterwards holds the path returned.
    std::string pattern = (base / (std::string(prefix) + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return failed("create a directory in", base);
    }
    return std::filesystem::path(std::move(pattern));
}

std::filesystem::path system_temporary_directory() {
    const char* configured = ::getenv("TMPDIR");
    return configured != nullptr && *configured != '\0' ? configured : "/tmp";
}

}  // namespace platform
