// The exit codes rook.exe reports; callers up a handoff chain rely on them.
#pragma once

namespace rook::exit_code {

inline constexpr int ok = 0;
inline constexpr int failure = 1;
inline constexpr int duplicate_listener = 1;
inline constexpr int usage = 2;
inline constexpr int deferred_under_wrapper = 2;
inline constexpr int handoff_child_defers = 42;
// What a shell reports for a process ended by SIGTERM.
inline constexpr int terminated = 128 + 15;

}  // namespace rook::exit_code
