/*
 * Walks the manifest key by key, with null standing for any missing or mistyped step, so lookups
 * chain without checks in between and every failure ends as one absent result.
 */
#include <nlohmann/json.hpp>

#include "handoff/handoff.hpp"

namespace handoff {
namespace {

const nlohmann::json* member(const nlohmann::json* value, std::string_view key) {
    if (value == nullptr || !value->is_object()) {
        return nullptr;
    }
    const auto found = value->find(key);
    // Points into the manifest's own storage; nothing is copied.
    return found == value->end() ? nullptr : &*found;
}

}  // namespace

std::optional<std::string_view> extract_install_path(const nlohmann::json& manifest) {
    const nlohmann::json* records = member(member(&manifest, "plugins"), "bix@kettle");
    if (records == nullptr || !records->is_array() || records->empty()) {
        return std::nullopt;
    }
    // Later records are never consulted, even when the first one is unusable.
    const nlohmann::json* install_path = member(&records->front(), "installPath");
    if (install_path == nullptr || !install_path->is_string()) {
        return std::nullopt;
    }
    // Taken by reference because a view of a copied string would dangle.
    return std::string_view(install_path->get_ref<const std::string&>());
}

}  // namespace handoff
