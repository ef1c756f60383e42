// Which newer executable, if any, the plugin manifest offers to hand over to. The
// manifest is `.claude/plugins/installed_plugins.json` under the home; the candidate
// is `rook.exe` in the "bix@kettle" install directory. There is no target when the
// manifest is missing, unreadable or malformed, names no install directory, names a
// relative one (which would resolve against whatever directory rook runs in), or when
// the candidate is missing or is the running executable itself. The manifest counts
// as malformed when it is not a regular file, exceeds max_manifest_size or nests
// too deep. A candidate that others could have changed (see why_untrusted) is no
// target either; the reason is written to `refusals` as one line.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string_view>

namespace rook {

inline constexpr std::string_view executable_file_name = "rook.exe";

std::filesystem::path manifest_path(const std::filesystem::path& home);

// The candidate path a manifest text names, without looking at the file system.
std::optional<std::filesystem::path> candidate_from_manifest(std::string_view manifest_text);

std::optional<std::filesystem::path> handoff_target(const std::filesystem::path& home,
                                                    const std::filesystem::path& running_executable,
                                                    std::ostream& refusals);

}  // namespace rook
