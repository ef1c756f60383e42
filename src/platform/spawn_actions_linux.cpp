// glibc (2.34 and later) has both actions as extensions: closefrom and chdir, each
// run in the child.
#include <unistd.h>

#include "posix/spawn_actions.hpp"
#include "posix/spawn_plan_result.hpp"

namespace platform {

using detail::planned;

SystemResult<void> close_inherited_descriptors(posix::SpawnFileActions& actions,
                                               posix::SpawnAttributes&) {
    return planned(posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1),
                   detail::plan_closing);
}

SystemResult<void> change_directory(posix::SpawnFileActions& actions,
                                    const std::filesystem::path& directory) {
    return planned(posix_spawn_file_actions_addchdir_np(actions.get(), directory.c_str()),
                   detail::plan_directory);
}

}  // namespace platform
