// POSIX creates a pipe without close-on-exec, so the ends are marked right after,
// with spawns held off by the spawn lock until they are. Closing from a descriptor on is a loop of close() up to the
// soft RLIMIT_NOFILE limit, capped at descriptor_close_limit: none above the limit
// can have been opened under it, and a limit raised past the cap is taken to be
// unused that high. getrlimit is not on POSIX's async-signal-safe list but is a
// plain system call on every system this back end serves.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <shared_mutex>

#include "platform/descriptors.hpp"
#include "platform/spawn_lock.hpp"

namespace platform {
namespace {

constexpr rlim_t descriptor_close_limit = 65536;

bool mark_close_on_exec(int fd) {
    const int flags = ::fcntl(fd, F_GETFD);
    return flags >= 0 && ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) == 0;
}

}  // namespace

SystemResult<Pipe> open_cloexec_pipe() {
    std::unique_lock lock(spawn_lock());
    std::array<int, 2> ends{};
    if (::pipe(ends.data()) != 0) {
        return failed("open a pipe");
    }
    Pipe pipe{posix::UniqueFd(ends[0]), posix::UniqueFd(ends[1])};
    if (!mark_close_on_exec(ends[0]) || !mark_close_on_exec(ends[1])) {
        return failed("open a pipe");
    }
    return pipe;
}

void close_descriptors_from(int first) noexcept {
    rlimit limit{};
    rlim_t end = descriptor_close_limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        end = std::min(limit.rlim_cur, descriptor_close_limit);
    }
    for (rlim_t fd = static_cast<rlim_t>(std::max(first, 0)); fd < end; ++fd) {
        ::close(static_cast<int>(fd));
    }
}

}  // namespace platform
