// POSIX has no call that copies between files, so every copy goes through a buffer.
#include "platform/file_copy_posix.hpp"

namespace platform {

SystemResult<void> copy_file_contents(int from, int to) {
    return detail::copy_by_reading(from, to);
}

}  // namespace platform
