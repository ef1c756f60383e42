// pipe2 creates both ends close-on-exec at once; close_range closes a range in
// one call (on kernels without it the descriptors stay open).
#include <fcntl.h>
#include <unistd.h>

#include <array>

#include "platform/descriptors.hpp"

namespace platform {

SystemResult<Pipe> open_cloexec_pipe() {
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
        return failed("open a pipe");
    }
    return Pipe{posix::UniqueFd(ends[0]), posix::UniqueFd(ends[1])};
}

void close_descriptors_from(int first) noexcept {
    ::close_range(static_cast<unsigned>(first), ~0U, 0);
}

}  // namespace platform
