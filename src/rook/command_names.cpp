/*
 * Finds a command's name by the position of the variant's active alternative: index() picks the
 * entry in a table of literals. Each table must therefore follow the order of its variant exactly.
 * The views returned point at string literals, so they stay valid for the whole run. Names such as
 * "stop", "list" and "signoff" stand in both tables at different positions, so the two lookups are
 * not interchangeable.
 */
#include "rook/command_names.hpp"

#include <array>

namespace rook {
namespace {

// In the order of the alternatives of cli::Commands.
constexpr std::array<std::string_view, 29> top_level_names = {"setup",
                                                              "poll",
                                                              "send",
                                                              "ring",
                                                              "list",
                                                              "whoami",
                                                              "stop",
                                                              "cleanup-session",
                                                              "gsd-setup",
                                                              "reboot",
                                                              "signoff",
                                                              "stash",
                                                              "reply",
                                                              "session-resume",
                                                              "plugin-session-start",
                                                              "live",
                                                              "new-alarm",
                                                              "version-remind",
                                                              "hook-subagent-start",
                                                              "hook-subagent-stop",
                                                              "list-working",
                                                              "_psyche-wrapper",
                                                              "_spine-wrapper",
                                                              "_touch-wrapper",
                                                              "hook-check",
                                                              "hook-idle",
                                                              "hook-prompt",
                                                              "doctor",
                                                              "_echo-commune"};

// In the order of the alternatives of cli::LiveCommands.
constexpr std::array<std::string_view, 15> live_names = {
    "start",           "stop",         "list",           "commune", "pulse-wait", "list-psyches",
    "psyche-download", "clear-psyche", "suppress-drift", "revive",  "boot-spine", "signoff",
    "amend-signoff",   "fork",         "pick-spec"};

// These catch a changed number of alternatives, not a changed order: two swapped entries still
// compile and give wrong names. Raising the array size without adding a name also passes and
// leaves an empty last entry.
static_assert(std::variant_size_v<cli::Commands> == top_level_names.size());
static_assert(std::variant_size_v<cli::LiveCommands> == live_names.size());

}  // namespace

// The second alternative has index 1 and gives "poll". A valueless variant has index variant_npos,
// for which at() throws std::out_of_range instead of reading past the table.
std::string_view command_name(const cli::Commands& command) {
    return top_level_names.at(command.index());
}

// Index 3 gives "commune", without the leading "live".
std::string_view live_command_name(const cli::LiveCommands& command) {
    return live_names.at(command.index());
}

}  // namespace rook
