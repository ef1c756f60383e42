#include "rook/executable_trust.hpp"

#include <system_error>

#include "platform/file_checks.hpp"

namespace rook {
namespace {

std::optional<std::string> why_unsafe(const std::filesystem::path& path, const char* what) {
    const platform::SystemResult<platform::Ownership> owned = platform::ownership_of(path);
    if (!owned) {
        return std::string(what) + " cannot be examined";
    }
    if (!owned->by_caller && !owned->by_administrator) {
        return std::string(what) + " belongs to another user (" + owned->owner + ")";
    }
    if (owned->writable_by_everyone) {
        return std::string(what) + " is writable by every user";
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> why_untrusted(const std::filesystem::path& executable) {
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(executable, error);
    if (error) {
        return "it cannot be resolved";
    }
    if (std::optional<std::string> why = why_unsafe(real, "the file")) {
        return why;
    }
    // Write access to a directory can be enough to replace a file in it, whatever the file's own
    // mode.
    return why_unsafe(real.parent_path(), "its directory");
}

}  // namespace rook
