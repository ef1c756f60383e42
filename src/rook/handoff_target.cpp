/*
 * Turns the plugin manifest into the path of an executable to hand over to, or into nothing. The
 * manifest's text passes through candidate_from_manifest, which touches no files, and
 * handoff_target then holds the candidate against the file system. Every doubt ends in an absent
 * result, and only a failed trust check also writes a line to the refusals stream.
 */
#include "rook/handoff_target.hpp"

#include <system_error>

#include <nlohmann/json.hpp>

#include "handoff/handoff.hpp"
#include "rook/bounded_json.hpp"
#include "rook/executable_trust.hpp"
#include "rook/file_io.hpp"

namespace rook {
namespace {

namespace fs = std::filesystem;

bool names_regular_file(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

}  // namespace

fs::path manifest_path(const fs::path& home) {
    return home / ".claude" / "plugins" / "installed_plugins.json";
}

std::optional<fs::path> candidate_from_manifest(std::string_view manifest_text) {
    const nlohmann::json manifest = parse_bounded_json(manifest_text);
    if (manifest.is_discarded()) {
        return std::nullopt;
    }
    const std::optional<std::string_view> install_path = handoff::extract_install_path(manifest);
    if (!install_path || !fs::path(*install_path).is_absolute()) {
        return std::nullopt;
    }
    return fs::path(*install_path) / executable_file_name;
}

std::optional<fs::path> handoff_target(const fs::path& home, const fs::path& running_executable,
                                       std::ostream& refusals) {
    // Unlike the default for read_file, a link in place of the manifest is followed here.
    const std::optional<std::string> manifest_text =
        read_file(manifest_path(home), max_manifest_size, LastLink::follow);
    if (!manifest_text) {
        return std::nullopt;
    }
    std::optional<fs::path> candidate = candidate_from_manifest(*manifest_text);
    // These checks come before the trust check, so a missing candidate or the running program
    // itself is passed over without a message.
    if (!candidate || !names_regular_file(*candidate) ||
        handoff::is_same_file(*candidate, running_executable)) {
        return std::nullopt;
    }
    // The path itself is left out: it is the manifest writer's text.
    if (const std::optional<std::string> why = why_untrusted(*candidate)) {
        refusals << "rook: not running the newer rook.exe that the plugin manifest names: " << *why
                 << std::endl;
        return std::nullopt;
    }
    return candidate;
}

}  // namespace rook
