// A move-only owner of a new, uniquely named directory in the system's temporary
// location (TMPDIR, else /tmp), created with mode 0700 and removed with all its
// contents when the owner is released. Removal never follows a symbolic link out of
// the tree and copes with entries left without write permission.
// Errors: creating and removing give a posix::SystemResult, whose error names the
// operation and the directory (the base for a creation, the tree for a removal).
#pragma once

#include <filesystem>
#include <string_view>

#include "posix/system_result.hpp"
#include "tempdir/remove_tree.hpp"

namespace tempdir {

class TempDir {
public:
    // A new directory named `prefix` followed by a unique suffix; the error of
    // mkdtemp when it cannot be made.
    static posix::SystemResult<TempDir> create(std::string_view prefix = "rook-");

    // The same, inside `base` instead of the system's temporary location. A prefix
    // holding a '/' is refused with EINVAL.
    static posix::SystemResult<TempDir> create_in(const std::filesystem::path& base,
                                                  std::string_view prefix = "rook-");

    TempDir(TempDir&& other) noexcept;
    TempDir& operator=(TempDir&& other) noexcept;
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    const std::filesystem::path& path() const { return path_; }

    // Removes the tree now and reports what went wrong; the owner is then empty.
    posix::SystemResult<void> remove();

private:
    explicit TempDir(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};

}  // namespace tempdir
