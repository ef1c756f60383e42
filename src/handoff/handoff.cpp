#include "handoff/handoff.hpp"

#include <memory>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#ifdef _WIN32
#include <windows.h>
#endif

namespace handoff {
namespace {

namespace fs = std::filesystem;

const nlohmann::json* member(const nlohmann::json* value, std::string_view key) {
    if (value == nullptr || !value->is_object()) {
        return nullptr;
    }
    const auto found = value->find(key);
    return found == value->end() ? nullptr : &*found;
}

// The components that take part in path equality. Iterating a path yields an empty
// element for a trailing separator; a "." counts only in first place.
std::vector<fs::path> significant_components(const fs::path& p) {
    std::vector<fs::path> parts;
    for (const fs::path& part : p) {
        const bool trailing_separator = part.empty();
        const bool inner_dot = part == "." && !parts.empty();
        if (!trailing_separator && !inner_dot) {
            parts.push_back(part);
        }
    }
    return parts;
}

#ifdef _WIN32
struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using OwnedHandle = std::unique_ptr<void, HandleCloser>;

// The final path name the system reports for a handle opened on `p`, asking for no
// access, sharing everything, with directories allowed.
std::optional<fs::path> resolve(const fs::path& p) {
    HANDLE opened =
        CreateFileW(p.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    const OwnedHandle handle(opened);
    std::wstring buffer(MAX_PATH, L'\0');
    DWORD length =
        GetFinalPathNameByHandleW(handle.get(), buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    if (length >= buffer.size()) {
        buffer.resize(length);
        length =
            GetFinalPathNameByHandleW(handle.get(), buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    }
    if (length == 0 || length >= buffer.size()) {
        return std::nullopt;
    }
    buffer.resize(length);
    return fs::path(buffer);
}
#else
std::optional<fs::path> resolve(const fs::path& p) {
    std::error_code error;
    fs::path canonical = fs::canonical(p, error);
    if (error) {
        return std::nullopt;
    }
    return canonical;
}
#endif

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
    return std::string_view(install_path->get_ref<const std::string&>());
}

bool paths_equal(const fs::path& a, const fs::path& b) {
    return significant_components(a) == significant_components(b);
}

bool is_same_file(const fs::path& a, const fs::path& b) {
    if (paths_equal(a, b)) {
        return true;
    }
    const std::optional<fs::path> resolved_a = resolve(a);
    const std::optional<fs::path> resolved_b = resolve(b);
    return resolved_a && resolved_b && paths_equal(*resolved_a, *resolved_b);
}

}  // namespace handoff
