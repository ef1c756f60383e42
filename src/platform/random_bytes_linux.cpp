// The kernel's source, getrandom, which may serve a large request in parts.
#include <sys/random.h>

#include <cerrno>

#include "platform/random_bytes.hpp"

namespace platform {

bool fill_random(std::span<unsigned char> buffer) {
    // Large requests may be served in parts, and a signal may cut one short.
    while (!buffer.empty()) {
        const ssize_t got = ::getrandom(buffer.data(), buffer.size(), 0);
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
