// The sandbox world of a case: a throw-away home with Claude Code's files, an
// install directory holding a copy of the program under test, the plugin manifest
// that names it, and the child command that runs the program under test inside
// that home, all made by sandbox_home for the program under test. A step that goes
// wrong fails the case at `where`, the calling case's own line. Each sandbox is told
// to the running case (see track_sandbox), so that a failure report shows what it held.
#pragma once

#include <filesystem>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "process/process.hpp"
#include "sandbox_home/sandbox_home.hpp"
#include "tempdir/temp_dir.hpp"

namespace handoff_integration {

using sandbox_home::live_agent_ids_text;
using sandbox_home::manifest_path;

// The settings that name `program` as ROOK and its live command as LIVE, with
// every backslash of the path turned into a forward slash. A path that is not
// valid UTF-8 fails the case at `where`: it cannot be written faithfully.
std::string settings_text(const std::filesystem::path& program,
                          std::source_location where = std::source_location::current());

// The manifest whose "bix@kettle" record names `install_dir`; the same check.
std::string manifest_for(const std::filesystem::path& install_dir,
                         std::source_location where = std::source_location::current());

// A new sandbox home with .claude/plugins, settings.json and LIVE_AGENT_IDS.json,
// and the manifest when one is given.
tempdir::TempDir make_home(std::optional<std::string_view> manifest = std::nullopt,
                           std::source_location where = std::source_location::current());

// Lets the running case know of `dir`, a sandbox of the given `kind` ("home"): when
// the case lets go of it, it is listed for the report, and kept when the run keeps
// the sandboxes of failed cases. Outside a case it is returned as it is.
tempdir::TempDir track_sandbox(tempdir::TempDir dir, std::string_view kind);

// Copies `program` (by default the program under test) into `install_dir` under its
// own file name and returns the copy's path.
std::filesystem::path stage_binary(const std::filesystem::path& install_dir,
                                   std::source_location where = std::source_location::current());
std::filesystem::path stage_binary(const std::filesystem::path& program,
                                   const std::filesystem::path& install_dir,
                                   std::source_location where = std::source_location::current());

// A command for the program under test with HOME and USERPROFILE set to `home`,
// BIX_HOME to home/.bix, and the markers ROOK_HANDOFF_CHILD, BIX_TRAMPOLINE_GUARD
// and ROOK_UNDER_WRAPPER not inherited; no arguments and no time limit yet.
process::Command sandbox_env(const std::filesystem::path& home);

}  // namespace handoff_integration
