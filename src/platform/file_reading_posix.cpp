/*
 * Opens a file once and does all checks and reads on that descriptor, so a path swapped afterwards
 * changes nothing. The whole-file reader insists on a regular file and a size limit. The other
 * takes whatever opened and keeps what it got.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_reading.hpp"
#include "posix/posix.hpp"

namespace platform {
namespace {

posix::UniqueFd open_for_reading(const std::filesystem::path& path, LastLink last_link) {
    const int no_follow = last_link == LastLink::refuse ? O_NOFOLLOW : 0;
    // With O_NOFOLLOW, a link in the last component makes the open itself fail.
    return posix::UniqueFd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | no_follow));
}

}  // namespace

SystemResult<std::string> read_regular_file(const std::filesystem::path& path, std::size_t limit,
                                            LastLink last_link) {
    const posix::UniqueFd file = open_for_reading(path, last_link);
    struct stat status {};
    if (!file || ::fstat(file.get(), &status) != 0) {
        return failed("read", path);
    }
    if (!S_ISREG(status.st_mode)) {
        return SystemError{std::make_error_code(std::errc::invalid_argument), "read", path};
    }
    SystemResult<std::string> content = posix::read_to_end(file.get(), limit);
    if (!content) {
        // read_to_end is given only a descriptor, so its error is rewrapped to name the file.
        return SystemError{content.error().code, "read", path};
    }
    return content;
}

SystemResult<std::string> read_file_start(const std::filesystem::path& path, std::size_t count) {
    const posix::UniqueFd file = open_for_reading(path, LastLink::refuse);
    if (!file) {
        return failed("read", path);
    }
    std::string bytes(count, '\0');
    std::size_t have = 0;
    while (have < count) {
        const ssize_t got = ::read(file.get(), bytes.data() + have, count - have);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        have += static_cast<std::size_t>(got);
    }
    // Drops the unused zeros: a count of 512 on a 100-byte file returns 100 bytes.
    bytes.resize(have);
    return bytes;
}

}  // namespace platform
