// POSIX has no action that closes a range, so the plan closes one by one every
// descriptor above standard error that is open here without close-on-exec when the
// plan is made (those with close-on-exec close by themselves at the exec). Only the
// descriptors below the soft RLIMIT_NOFILE limit, and below descriptor_scan_limit,
// are looked at: none above the limit can have been opened under it, and a limit
// raised past the cap is taken to be unused that high. A descriptor opened without
// close-on-exec after the plan is made is inherited; this program opens its own
// with close-on-exec. The chdir action is deliberately the extension that glibc,
// macOS 10.15 and FreeBSD 13.1 all name posix_spawn_file_actions_addchdir_np (the
// standard name without the suffix is too new to count on).
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include "posix/spawn_actions.hpp"
#include "posix/spawn_plan_result.hpp"

namespace platform {
namespace {

constexpr rlim_t descriptor_scan_limit = 65536;

int scanned_descriptor_limit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return static_cast<int>(descriptor_scan_limit);
    }
    return static_cast<int>(std::min(limit.rlim_cur, descriptor_scan_limit));
}

bool inherited_by_exec(int fd) {
    const int flags = fcntl(fd, F_GETFD);
    return flags >= 0 && (flags & FD_CLOEXEC) == 0;
}

}  // namespace

platform::SystemResult<void> close_inherited_descriptors(posix::SpawnFileActions& actions,
                                                         posix::SpawnAttributes&) {
    const int end = scanned_descriptor_limit();
    for (int fd = STDERR_FILENO + 1; fd < end; ++fd) {
        if (inherited_by_exec(fd)) {
            if (int rc = posix_spawn_file_actions_addclose(actions.get(), fd); rc != 0) {
                return detail::planned(rc, detail::plan_closing);
            }
        }
    }
    return {};
}

platform::SystemResult<void> change_directory(posix::SpawnFileActions& actions,
                                              const std::filesystem::path& directory) {
    return detail::planned(posix_spawn_file_actions_addchdir_np(actions.get(), directory.c_str()),
                           detail::plan_directory);
}

}  // namespace platform
