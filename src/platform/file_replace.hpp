// Replacing a file's contents whole, so that a reader (or a program being started
// from it) only ever sees the old file or the new one: the new contents go to a
// temporary created exclusively beside the target, under a name nobody can predict
// (a leading dot keeps it out of listings and inbox watches), are written out in
// full, given their permissions, closed and renamed over the target. A symbolic link
// at the target's name is replaced, never written through. On any failure the
// temporary is removed and the target is left as it was.
// Errors: a SystemError whose operation names the step that failed (the
// replace_step names below) and whose object is the file it concerned.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/system_result.hpp"

namespace platform {

namespace replace_step {
inline constexpr const char* open_directory = "open";              // the target's directory
inline constexpr const char* name_temporary = "name a temporary for";  // the target
inline constexpr const char* create_temporary = "create";          // the temporary
inline constexpr const char* write = "write";                      // the target
inline constexpr const char* rename = "replace";                   // the target
}  // namespace replace_step

// Whether the directory that holds the target may be reached through a symbolic
// link in its last component.
enum class DirectoryLink { follow, refuse };

struct Replacement {
    std::filesystem::perms permissions = std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write;
    DirectoryLink directory_link = DirectoryLink::follow;
};

// Replaces `target` by a file holding `content`, made as `how` says.
SystemResult<void> replace_file(const std::filesystem::path& target, std::string_view content,
                                const Replacement& how = {});

// Replaces `target` by a copy of the regular file `source`, with the source's access
// permissions. No child process starts while the copy is open for writing, so it can
// be executed at once. A source that cannot be read fails with operation "read", a
// directory with "copy" (is_a_directory), both naming the source.
SystemResult<void> replace_with_copy(const std::filesystem::path& target,
                                     const std::filesystem::path& source);

// The permissions a file created anew by this process gets, as the system's
// defaults for this process (the umask on POSIX systems) leave them.
std::filesystem::perms new_file_permissions();

}  // namespace platform
