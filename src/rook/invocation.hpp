// What every command of rook.exe is given and what it gives back. It is given the
// invocation (the argument vector, the environment as read once at start-up so that
// commands never consult global state, its own file and pid), the two streams it
// talks through, and a way to learn that the process was asked to end. It gives
// back one of the exit codes below, on which callers up a handoff chain rely.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/native.hpp"

namespace rook {

// Returns the value of a variable, absent when unset.
using VariableLookup = std::function<std::optional<std::string>(std::string_view)>;

struct Environment {
    std::optional<std::filesystem::path> home;       // HOME, else USERPROFILE
    std::optional<std::filesystem::path> data_home;  // BIX_HOME, else <home>/.bix; absolute
    bool trampoline_guard = false;                   // BIX_TRAMPOLINE_GUARD is "1"
    bool handoff_child = false;                      // ROOK_HANDOFF_CHILD is "1"
    bool under_wrapper = false;                      // ROOK_UNDER_WRAPPER is "1"
    std::optional<std::string> session_id;           // ROOK_SESSION_ID, when not empty
};

inline constexpr std::string_view trampoline_guard_variable = "BIX_TRAMPOLINE_GUARD";
inline constexpr std::string_view handoff_child_variable = "ROOK_HANDOFF_CHILD";
inline constexpr std::string_view under_wrapper_variable = "ROOK_UNDER_WRAPPER";
inline constexpr std::string_view session_id_variable = "ROOK_SESSION_ID";

// Empty values count as unset.
Environment read_environment(const VariableLookup& lookup);

// The lookup backed by this process's environment.
std::optional<std::string> process_variable(std::string_view name);

// Where the running program's file lives, free of links; absent when the platform
// cannot tell. `args` is the argument vector the program started with and `lookup`
// its environment, which systems that cannot ask the kernel go by.
std::optional<std::filesystem::path> running_executable(const std::vector<std::string>& args,
                                                        const VariableLookup& lookup);

struct Invocation {
    std::vector<std::string> args;  // the whole argument vector, program name first
    Environment environment;
    std::optional<std::filesystem::path> running_executable;
    platform::ProcessId self = 0;
};

// The two streams a command talks through; main binds them to the process's own.
struct Io {
    std::ostream& out;
    std::ostream& err;
};

// SIGTERM and SIGINT as a request to end (platform/termination_requests.hpp): only
// recorded, and interrupting blocking calls, so loops can wind down and release what
// they claimed.
namespace termination {

void install_handler();
bool requested();

}  // namespace termination

namespace exit_code {

inline constexpr int ok = 0;
inline constexpr int failure = 1;
inline constexpr int duplicate_listener = 1;
inline constexpr int usage = 2;
inline constexpr int deferred_under_wrapper = 2;
inline constexpr int handoff_child_defers = 42;
// What a shell reports for a process ended by SIGTERM.
inline constexpr int terminated = 128 + 15;

}  // namespace exit_code

}  // namespace rook
