/*
 * Copies between two descriptors from their current offsets through a 64 KiB buffer, writing each
 * chunk out in full before the next read.
 */
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/file_copy.hpp"

namespace platform::detail {

SystemResult<void> copy_by_reading(int from, int to) {
    std::array<char, 64 * 1024> buffer;
    for (;;) {
        const ssize_t count = ::read(from, buffer.data(), buffer.size());
        if (count == 0) {
            return {};
        }
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return failed("read the file to copy");
        }
        for (ssize_t written = 0; written < count;) {
            const ssize_t step =
                ::write(to, buffer.data() + written, static_cast<size_t>(count - written));
            if (step < 0 && errno != EINTR) {
                return failed("write the copy");
            }
            // A short write advances by what was taken: 60 of 100 bytes leave 40. An interrupted
            // one (-1) adds nothing and is retried.
            written += step > 0 ? step : 0;
        }
    }
}

}  // namespace platform::detail
