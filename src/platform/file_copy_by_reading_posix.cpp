/*
 * Moves data between two descriptors in chunks of up to 64 KiB, each handed to posix::write_all
 * before the next read; an empty source succeeds without a write.
 */
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/file_copy_posix.hpp"
#include "posix/write_all.hpp"

namespace platform::detail {

SystemResult<void> copy_by_reading(int from, int to) {
    std::array<char, 64 * 1024> buffer;
    for (;;) {
        const ssize_t count = ::read(from, buffer.data(), buffer.size());
        if (count == 0) {
            return {};
        }
        if (count < 0) {
            // The signal came before any byte was read, so reading again loses nothing.
            if (errno == EINTR) {
                continue;
            }
            return failed("read the file to copy");
        }
        if (std::error_code error =
                posix::write_all(to, {buffer.data(), static_cast<std::size_t>(count)})) {
            return SystemError{error, "write the copy", {}};
        }
    }
}

}  // namespace platform::detail
