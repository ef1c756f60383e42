// copy_file_range copies inside the kernel (or shares extents where the file
// system can); between files it does not serve, the copy goes through a buffer.
#include <unistd.h>

#include <cerrno>

#include "platform/file_copy_posix.hpp"

namespace platform {

SystemResult<void> copy_file_contents(int from, int to) {
    for (;;) {
        const ssize_t count = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
        if (count == 0) {
            return {};
        }
        if (count > 0 || errno == EINTR) {
            continue;
        }
        // Not offered between these files; both offsets are where the kernel left them.
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
            return detail::copy_by_reading(from, to);
        }
        return failed("copy");
    }
}

}  // namespace platform
