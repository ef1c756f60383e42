#include <fcntl.h>
#include <unistd.h>

#include <system_error>

#include "platform/executable_path.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Asked as exec decides, with the effective identity and its capabilities: access()
// asks for the real one, which can be refused what exec allowed this very process.
std::optional<fs::path> real_executable(const fs::path& candidate) {
    std::error_code error;
    fs::path real = fs::canonical(candidate, error);
    if (error || !fs::is_regular_file(real, error) ||
        ::faccessat(AT_FDCWD, real.c_str(), X_OK, AT_EACCESS) != 0) {
        return std::nullopt;
    }
    return real;
}

// As execvp searches: entries in order, an empty entry meaning the working directory.
std::optional<fs::path> search(std::string_view name, std::string_view search_path) {
    while (true) {
        const std::size_t end = search_path.find(':');
        const std::string_view entry = search_path.substr(0, end);
        const fs::path dir = entry.empty() ? fs::path(".") : fs::path(entry);
        if (auto found = real_executable(dir / name)) {
            return found;
        }
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        search_path.remove_prefix(end + 1);
    }
}

}  // namespace

std::optional<fs::path> resolve_program_name(std::string_view program_name,
                                             const std::optional<std::string>& search_path) {
    if (program_name.empty()) {
        return std::nullopt;
    }
    if (program_name.find('/') != std::string_view::npos) {
        return real_executable(fs::path(program_name));
    }
    if (!search_path || search_path->empty()) {
        return std::nullopt;
    }
    return search(program_name, *search_path);
}

}  // namespace platform
