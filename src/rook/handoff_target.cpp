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

#ifdef ROOK_FAULT_ANY_PLUGIN_ENTRY
std::optional<std::string_view> first_plugin_install_path(const nlohmann::json& manifest) {
    const auto plugins = manifest.find("plugins");
    if (plugins == manifest.end() || !plugins->is_object()) {
        return std::nullopt;
    }
    for (const nlohmann::json& entries : *plugins) {
        if (entries.is_array() && !entries.empty() && entries.front().is_object()) {
            const auto path = entries.front().find("installPath");
            if (path != entries.front().end() && path->is_string()) {
                return path->get_ref<const std::string&>();
            }
        }
    }
    return std::nullopt;
}
#endif

}  // namespace

fs::path manifest_path(const fs::path& home) {
    return home / ".claude" / "plugins" / "installed_plugins.json";
}

std::optional<fs::path> candidate_from_manifest(std::string_view manifest_text) {
#ifdef ROOK_FAULT_CRASH_ON_MALFORMED_MANIFEST
    const nlohmann::json manifest = nlohmann::json::parse(manifest_text);
#else
    const nlohmann::json manifest = nlohmann::json::parse(manifest_text, nullptr, false);
#endif
    if (manifest.is_discarded()) {
        return std::nullopt;
    }
#ifdef ROOK_FAULT_ANY_PLUGIN_ENTRY
    const std::optional<std::string_view> install_path = first_plugin_install_path(manifest);
#else
    const std::optional<std::string_view> install_path = handoff::extract_install_path(manifest);
#endif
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
#ifdef ROOK_FAULT_HANDOFF_WITHOUT_BINARY
    if (candidate && !handoff::is_same_file(*candidate, running_executable)) {
        return candidate;
    }
#endif
#ifdef ROOK_FAULT_TRAMPOLINE_TO_SELF
    if (candidate && names_regular_file(*candidate)) {
        return candidate;
    }
#endif
    if (!candidate || !names_regular_file(*candidate) ||
        handoff::is_same_file(*candidate, running_executable)) {
        return std::nullopt;
    }
    return candidate;
}

}  // namespace rook
