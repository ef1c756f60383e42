// Built by no configuration yet: the back end for macOS. Its spawn attributes can
// make every descriptor close-on-exec in the child (POSIX_SPAWN_CLOEXEC_DEFAULT);
// the descriptors the file actions open or duplicate, and those they name to
// inherit, stay open. The chdir action is an extension since macOS 10.15.
#include <unistd.h>

#include "posix/spawn_actions.hpp"
#include "posix/spawn_plan_result.hpp"

namespace platform {

using detail::planned;

SystemResult<void> close_inherited_descriptors(posix::SpawnFileActions& actions,
                                               posix::SpawnAttributes& attributes) {
    int rc = 0;
    for (int fd = STDIN_FILENO; rc == 0 && fd <= STDERR_FILENO; ++fd) {
        rc = posix_spawn_file_actions_addinherit_np(actions.get(), fd);
    }
    short flags = 0;
    if (rc == 0) {
        rc = posix_spawnattr_getflags(attributes.get(), &flags);
    }
    if (rc == 0) {
        rc = posix_spawnattr_setflags(attributes.get(),
                                      static_cast<short>(flags | POSIX_SPAWN_CLOEXEC_DEFAULT));
    }
    return planned(rc, detail::plan_closing);
}

SystemResult<void> change_directory(posix::SpawnFileActions& actions,
                                    const std::filesystem::path& directory) {
    return planned(posix_spawn_file_actions_addchdir_np(actions.get(), directory.c_str()),
                   detail::plan_directory);
}

}  // namespace platform
