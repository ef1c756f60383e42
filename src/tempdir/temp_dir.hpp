// A move-only owner of a new, uniquely named directory in the system's temporary
// location (TMPDIR, else the system's default), private to its owner and removed
// with all its contents when the owner is released, unless a release hook takes it
// over. Removal never follows a symbolic link out of the tree and copes with entries
// left without write permission.
// Errors: creating and removing give a platform::SystemResult, whose error names the
// operation and the directory (the base for a creation, the tree for a removal).
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "platform/system_result.hpp"
#include "tempdir/remove_tree.hpp"

namespace tempdir {

class TempDir {
public:
    // A new directory named `prefix` followed by a unique suffix; the system's error
    // when it cannot be made.
    static platform::SystemResult<TempDir> create(std::string_view prefix = "rook-");

    // The same, inside `base` instead of the system's temporary location. A prefix
    // that is more than a name (holding a '/', or on Windows a '\\' or a drive) is
    // refused with invalid_argument.
    static platform::SystemResult<TempDir> create_in(const std::filesystem::path& base,
                                                     std::string_view prefix = "rook-");

    TempDir(TempDir&& other) noexcept;
    TempDir& operator=(TempDir&& other) noexcept;
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    const std::filesystem::path& path() const { return path_; }

    // Removes the tree now and reports what went wrong; the owner is then empty.
    platform::SystemResult<void> remove();

    // Gives the tree up without removing it: its path, which the caller now owns; the
    // owner is then empty.
    std::filesystem::path release();

    // Called with the tree when the owner is released (destroyed or assigned over),
    // before it would remove it: the moment its last user lets go. Answering true
    // takes the tree over, and the owner then leaves it in place. remove() does not
    // call it. A hook that throws is taken to have answered false.
    using ReleaseHook = std::function<bool(const std::filesystem::path&)>;
    void on_release(ReleaseHook hook) { on_release_ = std::move(hook); }

private:
    explicit TempDir(std::filesystem::path path) : path_(std::move(path)) {}
    void let_go() noexcept;

    std::filesystem::path path_;
    ReleaseHook on_release_;
};

}  // namespace tempdir
