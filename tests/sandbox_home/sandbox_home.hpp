// A throw-away home in which a test runs rook.exe: the directory that stands in for
// HOME, with Claude Code's files under `.claude` (the plugin manifest that names an
// install directory, and when asked the settings and the live agent ids), the data
// home `.bix` inside it, a copy of a program staged in an install directory, and the
// command that runs a program in that home. Texts are written byte for byte; paths
// in them are JSON-escaped, so ordinary paths give the plain bytes and odd ones still
// read back intact. Every step returns what went wrong instead of failing a test, so
// each suite reports it in its own way.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include "process/process.hpp"
#include "tempdir/temp_dir.hpp"

namespace sandbox_home {

// What went wrong, worded for a failure message, and the system's error when one
// caused it.
struct Failure {
    std::string message;
    std::error_code cause;
};

template <typename T>
using Result = std::variant<T, Failure>;

inline constexpr std::string_view live_agent_ids_text = R"({"ids":[],"last_used":""})";

// home/.claude/plugins/installed_plugins.json
std::filesystem::path manifest_path(const std::filesystem::path& home);

// home/.bix
std::filesystem::path data_home(const std::filesystem::path& home);

// The manifest whose "bix@kettle" record names `install_dir`. A path that is not
// valid UTF-8 is refused: it cannot stand in a JSON text as itself, and the program
// would be sent to another path and blamed for not finding this one.
Result<std::string> manifest_text(const std::filesystem::path& install_dir);

// The settings that name `program` as ROOK and its live command as LIVE, with every
// backslash of the path turned into a forward slash; the same refusal.
Result<std::string> settings_text(const std::filesystem::path& program);

// Writes `text` as the manifest of `home`, whose `.claude/plugins` exists.
std::optional<Failure> write_manifest(const std::filesystem::path& home, std::string_view text);

// What a new home holds beside `.claude/plugins`.
struct HomeContents {
    std::optional<std::string_view> manifest;  // written as it is
    // settings.json naming this program, and an empty LIVE_AGENT_IDS.json
    std::optional<std::filesystem::path> settings_for;
};

// A new home in the system's temporary location, its name starting with `prefix`.
Result<tempdir::TempDir> make_home(std::string_view prefix, const HomeContents& contents);

// Copies `program` into the existing `install_dir` under its own file name and
// returns the copy's path.
Result<std::filesystem::path> stage_copy(const std::filesystem::path& program,
                                         const std::filesystem::path& install_dir);

// A command for `program` with HOME and USERPROFILE set to `home`, BIX_HOME to its
// data home, and the markers ROOK_HANDOFF_CHILD, BIX_TRAMPOLINE_GUARD and
// ROOK_UNDER_WRAPPER not inherited: a run started from inside an agent session must
// behave as one from a clean shell does. No arguments and no time limit yet.
process::Command command_in(const std::filesystem::path& home, const std::filesystem::path& program);

}  // namespace sandbox_home
