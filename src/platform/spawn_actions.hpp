// What a posix_spawn plan needs beyond the calls every system shares: closing the
// descriptors a child would otherwise inherit, and starting it in another working
// directory. Each back end says what it relies on. Both calls only add to the plan;
// the child does the work between its creation and the exec of the program.
#pragma once

#include <spawn.h>

#include <filesystem>

#include "posix/posix.hpp"
#include "posix/system_result.hpp"

namespace platform {

// Plans that the child starts with no descriptor above standard error but those
// the plan itself opens or duplicates, whatever this process holds open without
// close-on-exec at the time. The standard streams stay as the rest of the plan
// leaves them. A back end may set flags on `attributes`, keeping those already set.
posix::SystemResult<void> close_inherited_descriptors(posix::SpawnFileActions& actions,
                                                      posix::SpawnAttributes& attributes);

// Plans that the child changes to `directory` before the program starts; a
// directory that cannot be entered fails the spawn, not this call.
posix::SystemResult<void> change_directory(posix::SpawnFileActions& actions,
                                           const std::filesystem::path& directory);

}  // namespace platform
