// The process environment as rook reads it, taken once at start-up so that commands
// never consult global state.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

}  // namespace rook
