// Whether an executable found through a file others may write to is safe to run
// with the caller's rights: as ssh and sudo do for the files they trust, neither
// the file nor the directory holding it (links resolved) may be writable by every
// user or owned by anyone but the caller or root. Group write is let through: with
// per-user groups it is the usual default.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace rook {

// Why `executable` must not be run, or nothing when it may.
std::optional<std::string> why_untrusted(const std::filesystem::path& executable);

}  // namespace rook
