// Runs of the program under test by an ordinary user. Run by root, "the running user"
// and root are one user, and root may write anywhere: a case that must see what an
// ordinary user's run does or may not do runs the program as the unused uid 65534
// through setpriv, keeping only the right to read and search every directory (the
// sandbox lies inside this run's private directory, which no other user may enter).
// Run by anyone else, the program runs as that user.
//
// On Windows no case can run a program as another account without its password, and
// an elevated token's files go to the Administrators group, not to the user: there
// the program always runs as the user this suite runs as, who is never taken for root.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "process/process.hpp"

namespace handoff_contract {

// Whether this suite runs as root, so that the program runs as the ordinary user.
bool runs_as_root();

// The user the program under test runs as, as messages name it ("uid 65534").
std::string running_user_name();

// `command` as the running user runs it. Run by root without setpriv (util-linux), the
// case fails: it cannot drop to the ordinary user.
process::Command as_running_user(process::Command command);

// Hands `dir` and everything in it to the running user; symbolic links are left as
// they are. Failing, it fails the case.
void give_to_running_user(const std::filesystem::path& dir);

// Hands `dir` to root with the running user's group, which may write there. Only
// root can do that: called by anyone else, it fails the case.
void give_to_root_for_running_users_group(const std::filesystem::path& dir);

// The running user's home directory as the user database gives it; none when it has
// no entry. A lookup that fails fails the case.
std::optional<std::filesystem::path> running_users_account_home();

}  // namespace handoff_contract
