// Where the C library has no arc4random_buf: /dev/urandom, read in full.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/random_bytes.hpp"
#include "posix/posix.hpp"

namespace platform {

bool fill_random(std::span<unsigned char> buffer) {
    const posix::UniqueFd device(::open("/dev/urandom", O_RDONLY | O_CLOEXEC));
    struct stat status {};
    // Anything but the device (a file planted in its place) is no source of randomness.
    if (!device || ::fstat(device.get(), &status) != 0 || !S_ISCHR(status.st_mode)) {
        return false;
    }
    while (!buffer.empty()) {
        const ssize_t got = ::read(device.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        buffer = buffer.subspan(static_cast<std::size_t>(got));
    }
    return true;
}

}  // namespace platform
