#include "tempdir/temp_dir.hpp"

#include <string>
#include <utility>

#include "platform/private_directory.hpp"

namespace tempdir {

namespace {

// A prefix that is more than a name (a separator of either kind the system has, a
// drive) would put the directory somewhere else than in its base.
bool names_one_file(std::string_view prefix) {
    const std::filesystem::path name{std::string(prefix)};
    return prefix.find('/') == std::string_view::npos && !name.has_root_path() &&
           !name.has_parent_path();
}

}  // namespace

platform::SystemResult<TempDir> TempDir::create(std::string_view prefix) {
    return create_in(platform::system_temporary_directory(), prefix);
}

platform::SystemResult<TempDir> TempDir::create_in(const std::filesystem::path& base,
                                                   std::string_view prefix) {
    const std::string operation = "create a temporary directory in";
    if (!names_one_file(prefix)) {
        return platform::SystemError{std::make_error_code(std::errc::invalid_argument), operation,
                                     base};
    }
    std::error_code ec;
    // The owner must stay valid whatever the working directory is when it is released.
    std::filesystem::path absolute_base = std::filesystem::absolute(base, ec);
    if (ec) {
        return platform::SystemError{ec, operation, base};
    }
    platform::SystemResult<std::filesystem::path> made =
        platform::create_unique_private_directory(absolute_base, prefix);
    if (!made) {
        return platform::SystemError{made.error().code, operation, base};
    }
    return TempDir(std::move(made).value());
}

TempDir::TempDir(TempDir&& other) noexcept
    : path_(std::exchange(other.path_, {})), on_release_(std::exchange(other.on_release_, {})) {}

TempDir& TempDir::operator=(TempDir&& other) noexcept {
    if (this != &other) {
        let_go();
        path_ = std::exchange(other.path_, {});
        on_release_ = std::exchange(other.on_release_, {});
    }
    return *this;
}

TempDir::~TempDir() {
    let_go();
}

void TempDir::let_go() noexcept {
    if (!path_.empty() && on_release_) {
        bool taken = false;
        try {
            taken = on_release_(path_);
        } catch (...) {
            taken = false;
        }
        if (taken) {
            path_.clear();
        }
    }
    on_release_ = nullptr;
    // Nobody is left to tell of a tree that could not go.
    (void)remove();
}

std::filesystem::path TempDir::release() {
    on_release_ = nullptr;
    return std::exchange(path_, {});
}

platform::SystemResult<void> TempDir::remove() {
    if (path_.empty()) {
        return {};
    }
    platform::SystemResult<void> removed = remove_tree(path_);
    path_.clear();
    return removed;
}

}  // namespace tempdir
