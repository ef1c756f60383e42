// The two decisions a handoff rests on: where the plugin's current install lives
// according to Claude Code's plugin manifest, and whether a candidate executable is
// the very file already running. Neither function reports errors: a failed lookup is
// an absent result, a failed resolution is false. Both are re-entrant.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace handoff {

// The "installPath" of the first "bix@kettle" record under "plugins", viewed in
// place: the view lives exactly as long as `manifest`. Only the first record counts;
// the text is returned as stored (an empty string is a present, empty result).
std::optional<std::string_view> extract_install_path(const nlohmann::json& manifest);

// Equality as paths, component by component: repeated and trailing separators make
// no difference, an inner "." is skipped, a leading "." and every ".." are compared
// as written. Touches no file system.
bool paths_equal(const std::filesystem::path& a, const std::filesystem::path& b);

// True when `a` and `b` name the same file: lexically equal paths are the same file
// without any file-system access; otherwise both canonical forms are resolved (both
// always attempted) and compared with `paths_equal`. A failed resolution gives false.
bool is_same_file(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace handoff
