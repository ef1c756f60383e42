#include "rook/handoff_target.hpp"

#include <system_error>

#include <nlohmann/json.hpp>

#include "handoff/handoff.hpp"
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
    const nlohmann::json manifest = nlohmann::json::parse(manifest_text, nullptr, false);
    if (manifest.is_discarded()) {
        return std::nullopt;
    }
    const std::optional<std::string_view> install_path = handoff::extract_install_path(manifest);
    if (!install_path || !fs::path(*install_path).is_absolute()) {
        return std::nullopt;
    }
    return fs::path(*install_path) / executable_file_name;
}

std::optional<fs::path> handoff_target(const fs::path& home, const fs::path& running_executable) {
    const std::optional<std::string> manifest_text = read_file(manifest_path(home));
    if (!manifest_text) {
        return std::nullopt;
    }
    std::optional<fs::path> candidate = candidate_from_manifest(*manifest_text);
    if (!candidate || !names_regular_file(*candidate) ||
        handoff::is_same_file(*candidate, running_executable)) {
        return std::nullopt;
    }
    return candidate;
}

}  // namespace rook
