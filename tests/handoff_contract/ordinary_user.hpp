// Runs of the program under test by an ordinary user. Run by root, "the running user"
// and root are one user, and root may write anywhere: a case that must see what an
// ordinary user's run does or may not do runs the program as the unused uid 65534
// through setpriv, keeping only the right to read and search every directory (the
// sandbox lies inside this run's private directory, which no other user may enter).
// Run by anyone else, the program runs as that user.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>

#include "process/process.hpp"

namespace handoff_contract {

inline constexpr uid_t ordinary_user = 65534;

// The user the program under test runs as: this process's own, or the ordinary user
// when this process runs as root.
uid_t running_user();

// `command` as running_user() runs it. Run by root without setpriv (util-linux), the
// case fails: it cannot drop to the ordinary user.
process::Command as_running_user(process::Command command);

// Hands `dir` and everything in it to `user`; symbolic links are left as they are.
// Failing, it fails the case.
void give_to(uid_t user, const std::filesystem::path& dir);

// The home directory the user database gives `user`; none when it has no entry. A
// lookup that fails fails the case.
std::optional<std::filesystem::path> account_home(uid_t user);

}  // namespace handoff_contract
