#include "tempdir/temp_dir.hpp"

#include <stdlib.h>

#include <cerrno>
#include <string>
#include <utility>

namespace tempdir {

namespace {

std::filesystem::path system_temp_base() {
    const char* configured = getenv("TMPDIR");
    return configured != nullptr && *configured != '\0' ? configured : "/tmp";
}

}  // namespace

std::variant<TempDir, std::error_code> TempDir::create(std::string_view prefix) {
    return create_in(system_temp_base(), prefix);
}

std::variant<TempDir, std::error_code> TempDir::create_in(const std::filesystem::path& base,
                                                          std::string_view prefix) {
    if (prefix.find('/') != std::string_view::npos) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    std::error_code ec;
    // The owner must stay valid whatever the working directory is when it is released.
    std::filesystem::path absolute_base = std::filesystem::absolute(base, ec);
    if (ec) {
        return ec;
    }
    std::string pattern = (absolute_base / (std::string(prefix) + "XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        return std::error_code(errno, std::system_category());
    }
    return TempDir(std::filesystem::path(std::move(pattern)));
}

TempDir::TempDir(TempDir&& other) noexcept : path_(std::exchange(other.path_, {})) {}

TempDir& TempDir::operator=(TempDir&& other) noexcept {
    if (this != &other) {
        remove();
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

TempDir::~TempDir() {
    remove();
}

std::error_code TempDir::remove() {
    if (path_.empty()) {
        return {};
    }
    std::error_code ec = remove_tree(path_);
    path_.clear();
    return ec;
}

}  // namespace tempdir
