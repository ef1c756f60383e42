// What a posix_spawn plan needs beyond the calls every system shares: closing the
// descriptors a child would otherwise inherit, and starting it in another working
// directory. Each back end says what it relies on. Both calls only add to the plan;
// the child does the work between its creation and the exec of the program.
// Defined by the platform layer's spawn_actions_*.cpp, one per system; declared here,
// with the POSIX helper, because it names posix_spawn's types, which only the POSIX
// back ends (and this interface's own test) may see.
#pragma once

#include <spawn.h>

#include <filesystem>

#include "platform/system_result.hpp"
#include "posix/posix.hpp"

namespace platform {

// Plans that the child starts with no descriptor above standard error but those
// the plan itself opens or duplicates, whatever this process holds open without
// close-on-exec at the time. The standard streams stay as the rest of the plan
// leaves them. Add it after the actions that set up the standard streams, and no
// action after it that reads a descriptor above standard error (a back end may
// close them at this point of the plan). A back end may set flags on `attributes`,
// keeping those already set, so set the attributes' flags before this call.
SystemResult<void> close_inherited_descriptors(posix::SpawnFileActions& actions,
                                               posix::SpawnAttributes& attributes);

// Plans that the child changes to `directory` before the program starts; a
// directory that cannot be entered fails the spawn, not this call.
SystemResult<void> change_directory(posix::SpawnFileActions& actions,
                                    const std::filesystem::path& directory);

}  // namespace platform
